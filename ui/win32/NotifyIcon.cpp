#include "ui/win32/NotifyIcon.h"

// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "ui/DimmedIcon.h"
#include "ui/win32/IconImage.h"
#include "ui/win32/SystemFunction.h"

namespace tovrin::ui::win32 {
namespace {

bool gTrayIconShown = false;
constexpr UINT_PTR kRemoveTimer = 1;

HINSTANCE ThisModule() noexcept { return GetModuleHandleA(nullptr); }

// Shell_NotifyIconA, from the shell's library loaded at the first call: only
// the notification area's icon needs the shell. FALSE without it.
BOOL ShellNotifyIcon(DWORD message, NOTIFYICONDATAA* data) noexcept {
    using Function = BOOL(WINAPI*)(DWORD, NOTIFYICONDATAA*);
    // Through the generic function pointer type, which converts to any other without a warning.
    static const auto function = reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(SystemFunction("shell32.dll", "Shell_NotifyIconA")));
    return function != nullptr ? function(message, data) : FALSE;
}

// The program's icon at the size of the notification area.
HICON SmallIcon() noexcept {
    auto* icon = static_cast<HICON>(LoadImageA(ThisModule(), "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    if (icon != nullptr) return icon;
    // A build without the resource.
    return LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
}

bool RegisterWindowClass(WNDPROC procedure) noexcept {
    WNDCLASSEXA windowClass{};
    if (GetClassInfoExA(ThisModule(), kNotifyIconWindowClass, &windowClass) != FALSE) return true;
    windowClass = WNDCLASSEXA{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ThisModule();
    windowClass.lpszClassName = kNotifyIconWindowClass;
    return RegisterClassExA(&windowClass) != 0;
}

// Copies what fits of `text` into a fixed field, NUL included.
template <std::size_t N>
void CopyBounded(char (&field)[N], std::string_view text, std::size_t limit) noexcept {
    static_assert(N > 0);
    const std::size_t size = std::min({text.size(), limit, N - 1});
    std::memcpy(field, text.data(), size);
    field[size] = '\0';
}

// The shell sends this to every top-level window when it starts again
// (explorer restarted): the icons it knew are gone and must be added anew.
UINT TaskbarCreatedMessage() noexcept {
    static const UINT message = RegisterWindowMessageA("TaskbarCreated");
    return message;
}

}  // namespace

NotifyIcon::NotifyIcon(UINT id, const char* windowName, std::function<void(UINT)> onEvent,
                       std::function<void(UINT)> onCommand)
    : id_(id), onEvent_(std::move(onEvent)), onCommand_(std::move(onCommand)) {
    // A hidden top-level window rather than a message-only one: the shell's
    // restart is announced to top-level windows only, and a menu needs an
    // owner that can come to the foreground.
    if (RegisterWindowClass(Procedure)) {
        window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kNotifyIconWindowClass, windowName, WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, ThisModule(), nullptr);
    }
    if (window_ != nullptr) SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    icon_ = SmallIcon();
    (void)TaskbarCreatedMessage();
}

NotifyIcon::~NotifyIcon() {
    Remove();
    if (window_ != nullptr) {
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

bool NotifyIcon::Add() {
    if (added_) return true;
    if (window_ == nullptr) return false;
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = id_;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kNotifyIconMessage;
    data.hIcon = CurrentIcon();
    CopyBounded(data.szTip, tip_, kNotifyTipChars);
    added_ = ShellNotifyIcon(NIM_ADD, &data) != FALSE;
    return added_;
}

void NotifyIcon::Remove() noexcept {
    if (window_ != nullptr) KillTimer(window_, kRemoveTimer);
    if (!added_) return;
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = id_;
    ShellNotifyIcon(NIM_DELETE, &data);
    added_ = false;
}

void NotifyIcon::SetTip(std::string_view tip) {
    tip_.assign(tip.substr(0, kNotifyTipChars));
    if (!added_) return;
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = id_;
    data.uFlags = NIF_TIP;
    CopyBounded(data.szTip, tip_, kNotifyTipChars);
    ShellNotifyIcon(NIM_MODIFY, &data);
}

bool NotifyIcon::ShowBalloon(std::string_view title, std::string_view text) {
    if (!added_) return false;
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = id_;
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    CopyBounded(data.szInfoTitle, title, kNotifyBalloonTitleChars);
    CopyBounded(data.szInfo, text, kNotifyBalloonTextChars);
    return ShellNotifyIcon(NIM_MODIFY, &data) != FALSE;
}

void NotifyIcon::SetDimmed(bool dimmed) {
    if (dimmed && dimmedIcon_.Get() == nullptr) {
        IconImage image = ImageOfIcon(icon_);
        for (std::uint32_t& pixel : image.pixels) pixel = DimmedPixel(pixel);
        dimmedIcon_.Reset(IconOfImage(image));
    }
    dimmed_ = dimmed;
    if (!added_) return;
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = id_;
    data.uFlags = NIF_ICON;
    data.hIcon = CurrentIcon();
    ShellNotifyIcon(NIM_MODIFY, &data);
}

HICON NotifyIcon::CurrentIcon() const noexcept {
    // Should the dimmed icon not be made, the icon stays the program's.
    return dimmed_ && dimmedIcon_.Get() != nullptr ? dimmedIcon_.Get() : icon_;
}

void NotifyIcon::RemoveAfter(UINT ms) noexcept {
    if (added_) SetTimer(window_, kRemoveTimer, ms, nullptr);
}

LRESULT CALLBACK NotifyIcon::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* icon = reinterpret_cast<NotifyIcon*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (icon != nullptr) {
        if (message == kNotifyIconMessage && static_cast<UINT>(wParam) == icon->id_) {
            if (icon->onEvent_) icon->onEvent_(LOWORD(lParam));
            return 0;
        }
        if (message == WM_COMMAND && HIWORD(wParam) == 0) {
            if (icon->onCommand_) icon->onCommand_(LOWORD(wParam));
            return 0;
        }
        if (message == WM_TIMER && wParam == kRemoveTimer) {
            icon->Remove();
            return 0;
        }
        if (message == TaskbarCreatedMessage() && icon->added_) {
            icon->added_ = false;
            icon->Add();
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool TrayIconShown() noexcept { return gTrayIconShown; }
void SetTrayIconShown(bool shown) noexcept { gTrayIconShown = shown; }

}  // namespace tovrin::ui::win32
