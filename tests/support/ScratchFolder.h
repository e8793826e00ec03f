#pragma once
// A folder of a test's own under the system's temporary folder, made empty and
// readable by its owner only, and removed with everything in it at the end.
#include <filesystem>
#include <string_view>

namespace tovrin::test {

class ScratchFolder {
public:
    // `purpose` goes into the folder's name, for whoever finds one left behind.
    explicit ScratchFolder(std::string_view purpose = "test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace tovrin::test
