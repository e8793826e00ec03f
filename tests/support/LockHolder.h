#pragma once
// Another process that holds the settings file's lock (flock on its lock
// file), as a copy of the program stopped or hung in the middle of a save
// would, until the object goes; should the test itself hang, for at most a
// minute. POSIX only.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace tovrin::test {

class LockHolder {
public:
    // Returns once the other process holds the lock (see Holding).
    explicit LockHolder(const std::filesystem::path& lockFile) {
        int held[2];
        if (::pipe(held) != 0 || ::pipe(release_) != 0) throw std::runtime_error("pipe");
        // The child only makes system calls: the parent may run threads.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(held[0]);
            ::close(release_[1]);
            const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            if (::write(held[1], "x", 1) != 1) ::_exit(1);
            ::alarm(60);
            char ignored = 0;
            (void)!::read(release_[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(held[1]);
        ::close(release_[0]);
        char byte = 0;
        holding_ = pid_ > 0 && ::read(held[0], &byte, 1) == 1;
        ::close(held[0]);
    }
    ~LockHolder() {
        ::close(release_[1]);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    [[nodiscard]] bool Holding() const noexcept { return holding_; }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool holding_ = false;
};

}  // namespace tovrin::test
