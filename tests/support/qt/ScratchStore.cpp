// The settings file of a scratch folder, written with the file format's own
// reader and writer (settings/posix/RegistryDocument.h).
#include "tests/support/ScratchStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "settings/RegistryText.h"
#include "settings/posix/RegistryDocument.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::test {
namespace {

namespace fs = std::filesystem;

// Keeps a settings file in a scratch folder and gives tests two ways to it: a SettingsStore on the
// file, and Plant, which edits it directly. Both use this key, so planted values lie under the key
// the store is opened with. The file does not exist until something writes it, which is what
// AnythingStored checks.
constexpr std::string_view kApplicationKey = "Software\\tovrin";

}  // namespace

struct ScratchStore::Native {
    // Must stay ahead of `file`, whose initializer uses it.
    ScratchFolder folder{"settings"};
    fs::path file = folder / "config" / "tovrin" / "registry.reg";
};

ScratchStore::ScratchStore() : native_(std::make_unique<Native>()) {}
ScratchStore::~ScratchStore() = default;

settings::SettingsStore ScratchStore::Store() const {
    return settings::SettingsStore(native_->file, std::string(kApplicationKey));
}

std::string ScratchStore::File() const { return native_->file.string(); }
std::string ScratchStore::ApplicationKey() const { return std::string(kApplicationKey); }

void ScratchStore::Plant(std::string_view section, std::string_view name, const settings::RegistryData& data) const {
    settings::RegistryDocument document;
    // An existing file is read back first, so that values planted earlier survive the rewrite
    // below.
    if (fs::exists(native_->file)) {
        std::ifstream in(native_->file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto parsed = settings::ParseRegistryFile(bytes);
        // A failed assertion returns from Plant at once, leaving the file as it was.
        ASSERT_TRUE(std::holds_alternative<settings::RegistryDocument>(parsed)) << "the scratch file parses";
        document = std::get<settings::RegistryDocument>(std::move(parsed));
    }
    std::string path = std::string(settings::kCurrentUserRoot) + "\\" + std::string(kApplicationKey);
    // Section "A" gives the root, then "\Software\tovrin\A"; an empty section means the
    // application key itself.
    if (!section.empty()) path += "\\" + settings::Latin1ToUtf8(section);
    settings::RegistryKey* key = document.FindKey(path);
    if (key == nullptr) key = &document.AddKey(path);
    key->SetValue(settings::Latin1ToUtf8(name), data);
    fs::create_directories(native_->file.parent_path());
    const std::string bytes = settings::SerializeRegistryFile(document);
    // The temporary stream closes at the end of this statement, so the bytes are handed over
    // before Plant returns.
    std::ofstream(native_->file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool ScratchStore::AnythingStored() const { return fs::exists(native_->file); }

}  // namespace tovrin::test
