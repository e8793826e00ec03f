// The IP helper's change notifications: interfaces, unicast addresses and
// routes, for IPv4 and IPv6. iphlpapi.dll is loaded at run time, as the
// sockets library is, so that a system without these calls still runs the
// program. The IP helper calls back on a thread of its own: the callback
// only posts a message to a message-only window of the source's, whose
// procedure tells the change on the window thread.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <windows.h>

#include <array>
#include <atomic>

#include "ui/Dispatch.h"
#include "ui/NetworkChanges.h"
#include "platform/win32/LibraryFunction.h"
#include "platform/win32/ScopedHandles.h"

namespace tovrin::ui {
namespace {

constexpr const char* kIpHelperLibrary = "iphlpapi.dll";
constexpr const char* kWindowClass = "TovrinNetworkChangeWindow";
constexpr UINT kChangedMessage = WM_APP + 1;

using NotifyIpInterfaceChangeFunction = decltype(&::NotifyIpInterfaceChange);
using NotifyUnicastIpAddressChangeFunction = decltype(&::NotifyUnicastIpAddressChange);
using NotifyRouteChange2Function = decltype(&::NotifyRouteChange2);
using CancelMibChangeNotify2Function = decltype(&::CancelMibChangeNotify2);

HINSTANCE ThisModule() noexcept { return ::GetModuleHandleA(nullptr); }

class IpHelperNotifications final : public NetworkChangeSource {
public:
    explicit IpHelperNotifications(NetworkChanged changed) : changed_(std::move(changed)) {}

    // Loads the library, makes the window and registers the notifications;
    // false when none could be had.
    [[nodiscard]] bool Start() noexcept {
        library_.Reset(::LoadLibraryA(kIpHelperLibrary));
        if (!library_) return false;
        NotifyIpInterfaceChangeFunction notifyInterface = nullptr;
        NotifyUnicastIpAddressChangeFunction notifyAddress = nullptr;
        NotifyRouteChange2Function notifyRoute = nullptr;
        if (!platform::FindFunction(library_.Get(), "NotifyIpInterfaceChange", notifyInterface) ||
            !platform::FindFunction(library_.Get(), "NotifyUnicastIpAddressChange", notifyAddress) ||
            !platform::FindFunction(library_.Get(), "NotifyRouteChange2", notifyRoute) ||
            !platform::FindFunction(library_.Get(), "CancelMibChangeNotify2", cancel_)) {
            return false;
        }
        if (!RegisterWindowClass()) return false;
        window_ = ::CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(), nullptr);
        if (window_ == nullptr) return false;
        ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // No initial notification: only changes from now on count.
        Keep(notifyInterface(AF_UNSPEC, &OnInterface, this, FALSE, &handles_[0]), 0);
        Keep(notifyAddress(AF_UNSPEC, &OnAddress, this, FALSE, &handles_[1]), 1);
        Keep(notifyRoute(AF_UNSPEC, &OnRoute, this, FALSE, &handles_[2]), 2);
        return registered_ > 0;
    }

    // The notifications go first: CancelMibChangeNotify2 returns once no
    // callback runs any more, so none can post to the window after it.
    ~IpHelperNotifications() override {
        for (HANDLE& handle : handles_) {
            if (handle != nullptr) cancel_(handle);
            handle = nullptr;
        }
        if (window_ != nullptr) {
            ::SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
            ::DestroyWindow(window_);  // a message still queued for it goes with it
        }
        // The library goes last, with the members.
    }

private:
    void Keep(NETIO_STATUS status, std::size_t index) noexcept {
        if (status == NO_ERROR) {
            ++registered_;
        } else {
            handles_[index] = nullptr;
        }
    }

    // On the IP helper's thread: one message waits at most, however many
    // changes come before the window thread takes it. Should the thread's
    // queue be full, the next change tries again.
    void Post() noexcept {
        if (!posted_.exchange(true) && ::PostMessageA(window_, kChangedMessage, 0, 0) == 0) posted_ = false;
    }
    static VOID NETIOAPI_API_ OnInterface(PVOID context, PMIB_IPINTERFACE_ROW, MIB_NOTIFICATION_TYPE) {
        static_cast<IpHelperNotifications*>(context)->Post();
    }
    static VOID NETIOAPI_API_ OnAddress(PVOID context, PMIB_UNICASTIPADDRESS_ROW, MIB_NOTIFICATION_TYPE) {
        static_cast<IpHelperNotifications*>(context)->Post();
    }
    static VOID NETIOAPI_API_ OnRoute(PVOID context, PMIB_IPFORWARD_ROW2, MIB_NOTIFICATION_TYPE) {
        static_cast<IpHelperNotifications*>(context)->Post();
    }

    void OnChanged() {
        posted_ = false;
        Dispatch(this, changed_);
    }

    static bool RegisterWindowClass() noexcept {
        WNDCLASSEXA windowClass{};
        if (::GetClassInfoExA(ThisModule(), kWindowClass, &windowClass) != 0) return true;
        windowClass = WNDCLASSEXA{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = ThisModule();
        windowClass.lpszClassName = kWindowClass;
        return ::RegisterClassExA(&windowClass) != 0;
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<IpHelperNotifications*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self != nullptr && message == kChangedMessage) {
            self->OnChanged();
            return 0;
        }
        return ::DefWindowProcA(window, message, wParam, lParam);
    }

    NetworkChanged changed_;
    platform::LoadedLibrary library_;
    CancelMibChangeNotify2Function cancel_ = nullptr;
    HWND window_ = nullptr;
    std::array<HANDLE, 3> handles_{};
    int registered_ = 0;
    std::atomic<bool> posted_{false};
};

}  // namespace

std::unique_ptr<NetworkChangeSource> MakeSystemNetworkChangeSource(NetworkChanged changed) {
    auto source = std::make_unique<IpHelperNotifications>(std::move(changed));
    if (!source->Start()) return nullptr;
    return source;
}

}  // namespace tovrin::ui
