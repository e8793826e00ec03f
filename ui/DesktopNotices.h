#pragma once
// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). Sending never waits:
// the program's one thread goes on while the service answers, and a service
// that never answers costs one pending call until the bus gives up on it.
// On Windows a notice is a balloon from the notification area.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tovrin::ui {

class TDesktopNotices {
public:
    // Called with the title and body of a notice that no notification service
    // took (none on the bus, no bus, or an error reply); may be empty.
    using Fallback = std::function<void(const std::string& title, const std::string& body)>;

    // `applicationName` names the sender in the notification; `iconName` is
    // the icon's name in the desktop's icon theme; `desktopEntry` the name of
    // the installed desktop entry without ".desktop", by which a desktop's
    // per-application notification settings know the sender.
    TDesktopNotices(std::string applicationName, std::string iconName, std::string desktopEntry, Fallback fallback);
    ~TDesktopNotices();
    TDesktopNotices(const TDesktopNotices&) = delete;
    TDesktopNotices& operator=(const TDesktopNotices&) = delete;

    // Sends a notice; the next one replaces it on desktops that keep them.
    // Texts are the program's 8-bit text, shown as plain text: where the
    // service reads markup, the body's markup characters are escaped.
    void Show(std::string_view title, std::string_view body);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovrin::ui
