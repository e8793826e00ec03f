#include "tests/support/ScratchFolder.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tovrin::test {
namespace {

// Names are drawn at random; one already taken (by a test running beside this
// one) is passed over. After this many taken names something else is wrong.
constexpr int kNameAttempts = 100;

std::string RandomSuffix(std::mt19937_64& random) {
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix(8, '0');
    for (char& c : suffix) c = kDigits[random() % (sizeof kDigits - 1)];
    return suffix;
}

}  // namespace

ScratchFolder::ScratchFolder(std::string_view purpose) {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::filesystem::path candidate = base / ("tovrin-" + std::string(purpose) + "-" + RandomSuffix(random));
        if (std::filesystem::create_directory(candidate)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("no scratch folder could be made in " + base.string());
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tovrin::test
