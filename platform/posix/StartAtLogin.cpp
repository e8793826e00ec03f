// Start at login on Linux: the user's autostart entry (AutostartEntry.h).
#include "platform/StartAtLogin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/ProgramImage.h"
#include "base/ScopeGuard.h"
#include "platform/posix/AutostartEntry.h"
#include "platform/posix/ConfigFolder.h"
#include "platform/posix/LinkedFile.h"

namespace tovrin::platform {
namespace {

namespace fs = std::filesystem;

// Readable by everyone, as desktop entries usually are; written by the user.
constexpr mode_t kEntryMode = 0644;

std::optional<fs::path> AutostartFilePath() {
    const auto config = ConfigFolder();
    if (!config) return std::nullopt;
    return *config / "autostart" / kAutostartFileName;
}

constexpr const char* kStart = "start at login";
constexpr const char* kStop = "stop starting at login";

// "Tovrin cannot start at login: <path>: <the system's reason>."
[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
    throw EStartAtLoginError(std::string("Tovrin cannot ") + what + ": " + path + ": " + std::strerror(error) + ".");
}

fs::path FileOrFail(const char* what) {
    const auto file = AutostartFilePath();
    if (!file) Fail(what, "$HOME/.config/autostart", ENOENT);  // no home folder to hold it
    return *file;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The entry goes in whole or not at all: written beside the old one under a
// name of its own, then renamed over it. A symbolic link in its place (a
// dotfile kept elsewhere) stays, and the file it leads to is replaced, when
// the link is the user's own as the settings file's are (LinkedFile.h).
void WriteEntry(const fs::path& file, std::string_view entry) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) Fail(kStart, file.parent_path().string(), error.value());
    const WriteThroughTarget through = WriteThroughTargetOf(file);
    if (!through.refusal.empty()) {
        throw EStartAtLoginError("Tovrin cannot " + std::string(kStart) + ": " + file.string() +
                                 " is a symbolic link that is not written through: " + through.refusal + ".");
    }
    if (!through.file) Fail(kStart, file.string(), ELOOP);
    const fs::path& target = *through.file;
    std::string temporary = target.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) Fail(kStart, target.string(), errno);
    ScopeGuard removeTemporary([&temporary] { ::unlink(temporary.c_str()); });
    bool written = ::fchmod(fd, kEntryMode) == 0 && WriteAll(fd, entry) && ::fsync(fd) == 0;
    int failure = written ? 0 : errno;
    if (::close(fd) != 0 && written) written = false, failure = errno;
    if (!written) Fail(kStart, target.string(), failure);
    if (::rename(temporary.c_str(), target.c_str()) != 0) Fail(kStart, target.string(), errno);
    removeTemporary.Dismiss();
}

}  // namespace

// Opened without blocking, so that a FIFO in the entry's place cannot hold
// us; only a regular file is read, and of it no more than decides that it is
// too large to be an entry (AutostartEntry.h).
bool StartsAtLogin() {
    const auto file = AutostartFilePath();
    if (!file) return false;
    const int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    const ScopeGuard closeFile([fd] { ::close(fd); });
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (status.st_size > static_cast<off_t>(kMaxAutostartEntryBytes)) return false;
    std::string text(kMaxAutostartEntryBytes + 1, '\0');
    std::size_t length = 0;
    while (length < text.size()) {
        const ssize_t n = ::read(fd, text.data() + length, text.size() - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        length += static_cast<std::size_t>(n);
    }
    text.resize(length);
    return AutostartEntryEnabled(text);
}

void SetStartAtLogin(bool on) {
    if (!on) {
        const fs::path file = FileOrFail(kStop);
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) Fail(kStop, file.string(), errno);
        return;
    }
    const fs::path file = FileOrFail(kStart);
    const std::string program = ExecutablePath();
    const auto entry = AutostartEntryFor(program);
    if (!entry) Fail(kStart, program, EINVAL);  // a path that no desktop entry can name, or that GLib refuses
    WriteEntry(file, *entry);
}

}  // namespace tovrin::platform
