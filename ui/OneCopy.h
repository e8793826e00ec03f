#pragma once
// One running copy of a program for the user: the first start claims a name;
// a later start under the same name finds the claim taken, asks the copy that
// holds it to come forward, and ends. The claim goes with the process, also
// when it is killed, so a copy that died never keeps the next from starting.
// On Linux the claim is a lock file, and the request goes over a local socket
// beside it; on Windows the claim is a named mutex in the session, and the
// request a message to a hidden window of the first copy.
#include <functional>
#include <memory>
#include <string>

namespace tovrin::ui {

class TOneCopy {
public:
    // Claims `name` for this process, or reaches the copy that holds it and
    // asks it to come forward. `folder` holds the lock and the socket on
    // Linux (made when missing, for this user only); Windows takes no folder.
    // Needs the application object. A claim the system refuses (a folder
    // that cannot be written, say) leaves this copy running as if it were
    // the first.
    TOneCopy(const std::string& name, const std::string& folder);
    ~TOneCopy();
    TOneCopy(const TOneCopy&) = delete;
    TOneCopy& operator=(const TOneCopy&) = delete;

    // Another copy holds the claim and has been asked to come forward: this
    // one should end.
    [[nodiscard]] bool AnotherCopyRuns() const noexcept { return anotherCopyRuns_; }

    // Called from the event loop each time a later copy asks this one to
    // come forward; requests before it is set are dropped.
    std::function<void()> OnAsked;

    struct Native;

private:
    std::unique_ptr<Native> native_;
    bool anotherCopyRuns_ = false;
};

}  // namespace tovrin::ui
