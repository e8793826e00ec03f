/*
 * Finds the history file in the user's state folder and reads, appends to or replaces it with
 * plain POSIX calls. WithHistoryLocked runs a caller's work under an exclusive lock on a
 * neighbouring lock file; the read and write functions take no lock themselves, so a caller that
 * needs a read and the write after it to be one step puts both inside that work. Failures are
 * thrown as EHistoryFileError, except that a missing file reads as an empty tail.
 */
#include "platform/HistoryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/ScopeGuard.h"
#include "platform/posix/ConfigFolder.h"

namespace tovrin::platform {
namespace {

// The program's folder in the user's state folder.
constexpr const char* kStateSubfolder = "tovrin";
constexpr const char* kLockSuffix = ".lock";

[[noreturn]] void RaiseFailure(const std::filesystem::path& file, const char* what, int error) {
    throw EHistoryFileError("Cannot " + std::string(what) + " " + file.string() + ": " + std::strerror(error));
}

// An open descriptor, closed at the end.
class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int Get() const noexcept { return fd_; }
    // Closes it now, for the error a close can report (a write-back that failed).
    [[nodiscard]] int Close() noexcept {
        const int result = ::close(fd_);
        // Cleared even when close fails: Linux has given the number up by then, and a second close
        // in the destructor could hit a descriptor opened since.
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Opened without following a FIFO into a wait, and only a regular file kept.
int OpenRegular(const std::filesystem::path& file, int flags, const char* what) {
    const int fd = ::open(file.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    // Returned with errno untouched, so that the caller can tell a missing file from other
    // failures.
    if (fd < 0) return fd;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        RaiseFailure(file, what, EINVAL);
    }
    return fd;
}

void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& file) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            RaiseFailure(file, "write", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The folders missing on the way are made as the XDG rules ask of a state
// folder: for the user alone.
void MakeFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return;
    // Only a missing parent is worth the climb. The root, or an empty path, is its own parent and
    // ends the recursion.
    if (errno != ENOENT || folder.parent_path() == folder) RaiseFailure(folder, "make the folder", errno);
    MakeFolder(folder.parent_path());
    // Another process may have made the folder since the first try, so its presence counts as
    // success.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) RaiseFailure(folder, "make the folder", errno);
}

}  // namespace

std::optional<std::filesystem::path> HistoryFilePath() {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    if (stateHome != nullptr && stateHome[0] == '/') {
        return std::filesystem::path(stateHome) / kStateSubfolder / kHistoryFileName;
    }
    const auto home = HomeFolder();
    if (!home) return std::nullopt;
    return *home / ".local" / "state" / kStateSubfolder / kHistoryFileName;
}

void WithHistoryLocked(const std::filesystem::path& file, const std::function<void()>& work) {
    MakeFolder(file.parent_path());
    // The lock sits on a file of its own because ReplaceSynced puts a new inode under the history
    // file's name; a lock on the old inode would not hold back a process that opens the new one. A
    // nested call for the same file from within the work would wait for itself, since each call
    // locks through its own open.
    std::filesystem::path lockFile = file;
    lockFile += kLockSuffix;
    const Descriptor lock(OpenRegular(lockFile, O_RDWR | O_CREAT, "lock"));
    if (lock.Get() < 0) RaiseFailure(lockFile, "open", errno);
    while (::flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) RaiseFailure(lockFile, "lock", errno);
    }
    // Let go before the descriptor closes, though the close would do it too.
    const ScopeGuard unlock([&lock] { (void)::flock(lock.Get(), LOCK_UN); });
    work();
}

FileTail ReadFileTail(const std::filesystem::path& file, std::size_t maxBytes) {
    const Descriptor fd(OpenRegular(file, O_RDONLY, "read"));
    if (fd.Get() < 0) {
        if (errno == ENOENT) return {};
        RaiseFailure(file, "read", errno);
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) RaiseFailure(file, "read", errno);
    FileTail tail;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    off_t start = 0;
    if (size > maxBytes) {
        // With 1000 bytes in the file and a bound of 300, reading starts at 700 and the tail is
        // marked as cut.
        start = static_cast<off_t>(size - maxBytes);
        tail.cut = true;
    }
    // The file may grow while it is read (a writer without the lock): only the bound is read.
    tail.bytes.resize(static_cast<std::size_t>(size - static_cast<std::uint64_t>(start)));
    std::size_t filled = 0;
    while (filled < tail.bytes.size()) {
        const ssize_t got = ::pread(fd.Get(), tail.bytes.data() + filled, tail.bytes.size() - filled,
                                    start + static_cast<off_t>(filled));
        if (got < 0) {
            if (errno == EINTR) continue;
            RaiseFailure(file, "read", errno);
        }
        // The file got shorter since fstat; the resize below drops the unfilled rest.
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    tail.bytes.resize(filled);
    return tail;
}

void AppendSynced(const std::filesystem::path& file, std::string_view bytes) {
    Descriptor fd(OpenRegular(file, O_WRONLY | O_APPEND | O_CREAT, "append to"));
    if (fd.Get() < 0) RaiseFailure(file, "append to", errno);
    WriteAll(fd.Get(), bytes, file);
    if (::fdatasync(fd.Get()) != 0) RaiseFailure(file, "append to", errno);
    if (fd.Close() != 0) RaiseFailure(file, "append to", errno);
}

void ReplaceSynced(const std::filesystem::path& file, std::string_view bytes) {
    // In the same folder, since rename replaces a file in one step only within a file system.
    // mkostemp fills in the X's in place, so from then on the string holds the real name.
    std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0) RaiseFailure(file, "rewrite", errno);
    ScopeGuard removeTemporary([&temporary] { (void)::unlink(temporary.c_str()); });
    WriteAll(fd.Get(), bytes, file);
    // Before the rename, or a crash could leave the name on contents that never reached the disk.
    if (::fsync(fd.Get()) != 0) RaiseFailure(file, "rewrite", errno);
    if (fd.Close() != 0) RaiseFailure(file, "rewrite", errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) RaiseFailure(file, "rewrite", errno);
    removeTemporary.Dismiss();
    // The rename itself on the disk too.
    const Descriptor folder(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) (void)::fsync(folder.Get());
}

}  // namespace tovrin::platform
