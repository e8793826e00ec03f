#include "ui/DesktopNotices.h"

#include "ui/win32/NotifyIcon.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace tovrin::ui {
namespace {

// The notices' own icon, apart from the tray icon.
constexpr UINT kNoticeIconId = 2;
// Windows tells when a balloon has gone, and the icon goes with it. Where
// that word never comes (Wine 8 on Xvfb sends none), the icon goes after this
// long; a balloon stays up for 30 seconds at most.
constexpr UINT kNoticeIconLifetimeMs = 60000;

}  // namespace

// Windows shows a notice as a balloon from an icon in the notification area.
// While the program's tray icon is there, the notice goes to the fallback,
// whose balloon comes from that icon; otherwise the notices put an icon of
// their own there for the balloon and take it away when the balloon is gone.
class TDesktopNotices::Impl {
public:
    explicit Impl(Fallback fallback)
        : fallback_(std::move(fallback)), icon_(kNoticeIconId, win32::kNoticeIconWindowName, [this](UINT event) { OnIconEvent(event); }, nullptr) {}

    void Show(std::string_view title, std::string_view body) {
        if (win32::TrayIconShown()) {
            icon_.Remove();
            Fall(title, body);
            return;
        }
        icon_.SetTip(title);
        // A balloon replaces the one before.
        if (!icon_.Add() || !icon_.ShowBalloon(title, body)) {
            icon_.Remove();
            Fall(title, body);
            return;
        }
        icon_.RemoveAfter(kNoticeIconLifetimeMs);
    }

private:
    void OnIconEvent(UINT event) {
        switch (event) {
            case NIN_BALLOONTIMEOUT:
            case NIN_BALLOONUSERCLICK:
            case NIN_BALLOONHIDE: icon_.Remove(); break;
            default: break;
        }
    }

    void Fall(std::string_view title, std::string_view body) const {
        if (fallback_) fallback_(std::string(title), std::string(body));
    }

    Fallback fallback_;
    win32::NotifyIcon icon_;
};

TDesktopNotices::TDesktopNotices(std::string /*applicationName*/, std::string /*iconName*/,
                                 std::string /*desktopEntry*/, Fallback fallback)
    : impl_(std::make_unique<Impl>(std::move(fallback))) {}

TDesktopNotices::~TDesktopNotices() = default;

void TDesktopNotices::Show(std::string_view title, std::string_view body) { impl_->Show(title, body); }

}  // namespace tovrin::ui
