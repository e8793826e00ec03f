#include "platform/SystemProxy.h"

#include <windows.h>
#include <winhttp.h>

#include "platform/win32/LibraryFunction.h"
#include "platform/win32/ScopedHandles.h"
#include "platform/win32/WideText.h"

namespace tovrin::platform {
namespace {

// Loaded only when the user has asked for the system's proxy, so that the
// program imports nothing more without it.
constexpr const char* kLibraryName = "WINHTTP.DLL";

struct Functions {
    decltype(&::WinHttpGetIEProxyConfigForCurrentUser) getUserConfig = nullptr;
    decltype(&::WinHttpOpen) open = nullptr;
    decltype(&::WinHttpGetProxyForUrl) getProxyForUrl = nullptr;
    decltype(&::WinHttpCloseHandle) closeHandle = nullptr;
    decltype(&::WinHttpSetTimeouts) setTimeouts = nullptr;
};

// How long the PAC script's download may take at each step: the refresh
// waits for it.
constexpr int kScriptTimeoutMs = 5000;

std::string Utf8FromWide(const wchar_t* text) {
    if (text == nullptr || *text == L'\0') return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size - 1));
    return result;
}

// WinHTTP's texts are the caller's to free with GlobalFree.
class WinHttpText {
public:
    explicit WinHttpText(wchar_t*& text) noexcept : text_(text) {}
    ~WinHttpText() {
        if (text_ != nullptr) ::GlobalFree(text_);
    }
    WinHttpText(const WinHttpText&) = delete;
    WinHttpText& operator=(const WinHttpText&) = delete;

private:
    wchar_t*& text_;
};

SystemProxySettings Lists(const wchar_t* proxy, const wchar_t* bypass) {
    SystemProxySettings settings;
    settings.proxyList = Utf8FromWide(proxy);
    if (settings.proxyList.empty()) return {};
    settings.bypassList = Utf8FromWide(bypass);
    settings.form = SystemProxySettings::Form::WindowsLists;
    return settings;
}

// What the automatic configuration says for `url`; none when it says nothing.
std::optional<SystemProxySettings> Automatic(const Functions& f, const WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& config,
                                             std::string_view url) {
    const HINTERNET session = f.open(L"Tovrin", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0);
    if (session == nullptr) return std::nullopt;
    f.setTimeouts(session, kScriptTimeoutMs, kScriptTimeoutMs, kScriptTimeoutMs, kScriptTimeoutMs);
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (config.lpszAutoConfigUrl != nullptr) {
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = config.lpszAutoConfigUrl;
    } else {
        options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = FALSE;
    WINHTTP_PROXY_INFO info{};
    const std::wstring wideUrl = WideFromUtf8(url);
    const BOOL found = f.getProxyForUrl(session, wideUrl.c_str(), &options, &info);
    f.closeHandle(session);
    if (!found) return std::nullopt;
    const WinHttpText proxy(info.lpszProxy);
    const WinHttpText bypass(info.lpszProxyBypass);
    if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) return SystemProxySettings{};
    return Lists(info.lpszProxy, info.lpszProxyBypass);
}

}  // namespace

SystemProxySettings ReadSystemProxy(std::string_view url) noexcept {
    try {
        LoadedLibrary library(::LoadLibraryA(kLibraryName));
        if (!library) return {};
        Functions f;
        if (!FindFunction(library.Get(), "WinHttpGetIEProxyConfigForCurrentUser", f.getUserConfig) ||
            !FindFunction(library.Get(), "WinHttpOpen", f.open) ||
            !FindFunction(library.Get(), "WinHttpGetProxyForUrl", f.getProxyForUrl) ||
            !FindFunction(library.Get(), "WinHttpCloseHandle", f.closeHandle) ||
            !FindFunction(library.Get(), "WinHttpSetTimeouts", f.setTimeouts)) {
            return {};
        }
        WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
        if (!f.getUserConfig(&config)) return {};
        const WinHttpText autoConfigUrl(config.lpszAutoConfigUrl);
        const WinHttpText proxy(config.lpszProxy);
        const WinHttpText bypass(config.lpszProxyBypass);
        // As the browsers do: the automatic configuration first, the proxy
        // the user wrote when it gives nothing.
        if (config.fAutoDetect || config.lpszAutoConfigUrl != nullptr) {
            if (auto automatic = Automatic(f, config, url)) return *automatic;
        }
        return Lists(config.lpszProxy, config.lpszProxyBypass);
    } catch (...) {
        return {};  // no memory for the settings: as if none were set
    }
}

}  // namespace tovrin::platform
