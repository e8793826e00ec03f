// The user's proxy as Windows keeps it, in the registry's Internet Settings
// of the Wine prefix (ProxyEnable, ProxyServer, ProxyOverride and the
// connection's record beside them, which is what Wine's WinHTTP reads), read
// through WinHTTP loaded at run time; then fetches through the proxy it
// names, a scripted loopback one, and around it; and a PAC script served on
// loopback, which WinHTTP runs for each URL.
#include "platform/SystemProxy.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "net/IdHTTP.h"
#include "net/ProxyChoice.h"
#include "tests/support/ScriptedServer.h"

namespace tovrin::platform {
namespace {

constexpr const wchar_t* kInternetSettings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::wstring Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// The proxy values of Internet Settings for one test; what was there before
// is put back at the end, as the prefix is shared by every test.
class InternetSettings {
public:
    InternetSettings() {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                          nullptr);
        ::RegCreateKeyExW(key_, L"Connections", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &connections_, nullptr);
        for (const wchar_t* name : kNames) saved_.push_back(Read(key_, name));
        savedRecord_ = Read(connections_, kRecord);
    }
    ~InternetSettings() {
        for (std::size_t i = 0; i < std::size(kNames); ++i) Restore(key_, kNames[i], saved_[i]);
        Restore(connections_, kRecord, savedRecord_);
        ::RegCloseKey(connections_);
        ::RegCloseKey(key_);
    }
    InternetSettings(const InternetSettings&) = delete;
    InternetSettings& operator=(const InternetSettings&) = delete;

    // Without a proxy of its own, a PAC script at `scriptUrl` says which.
    void SetScript(const std::string& scriptUrl) const {
        Set(false, "", "", scriptUrl);
        SetText(L"AutoConfigURL", scriptUrl);
    }

    void Set(bool enabled, const std::string& server, const std::string& bypass,
             const std::string& scriptUrl = "") const {
        const DWORD enable = enabled ? 1 : 0;
        ::RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable), sizeof enable);
        SetText(L"ProxyServer", server);
        SetText(L"ProxyOverride", bypass);
        // The same settings as the connection's record that Windows writes
        // beside them, and WinHTTP reads: a version, a counter, the flags
        // (1 direct, 2 through the proxy, 4 a PAC script), the two lists and
        // the script's URL, each its length first.
        std::string record;
        const auto dword = [&record](DWORD value) { record.append(reinterpret_cast<const char*>(&value), 4); };
        dword(0x46);
        dword(1);
        dword((enabled ? 3 : 1) | (scriptUrl.empty() ? 0 : 4));
        dword(static_cast<DWORD>(server.size()));
        record += server;
        dword(static_cast<DWORD>(bypass.size()));
        record += bypass;
        dword(static_cast<DWORD>(scriptUrl.size()));
        record += scriptUrl;
        record.append(32, '\0');
        ::RegSetValueExW(connections_, kRecord, 0, REG_BINARY, reinterpret_cast<const BYTE*>(record.data()),
                         static_cast<DWORD>(record.size()));
    }

private:
    struct Value {
        DWORD type;
        std::string bytes;
    };
    static constexpr const wchar_t* kNames[] = {L"ProxyEnable", L"ProxyServer", L"ProxyOverride", L"AutoConfigURL"};

    static constexpr const wchar_t* kRecord = L"DefaultConnectionSettings";

    static std::optional<Value> Read(HKEY key, const wchar_t* name) {
        DWORD type = 0;
        DWORD size = 0;
        if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
        std::string bytes(size, '\0');
        ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
        return Value{type, bytes};
    }
    static void Restore(HKEY key, const wchar_t* name, const std::optional<Value>& value) {
        if (!value) {
            ::RegDeleteValueW(key, name);
            return;
        }
        ::RegSetValueExW(key, name, 0, value->type, reinterpret_cast<const BYTE*>(value->bytes.data()),
                         static_cast<DWORD>(value->bytes.size()));
    }
    void SetText(const wchar_t* name, const std::string& text) const {
        const std::wstring wide = Wide(text);
        ::RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                         static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    }

    HKEY key_ = nullptr;
    HKEY connections_ = nullptr;
    std::vector<std::optional<Value>> saved_;
    std::optional<Value> savedRecord_;
};

TEST(SystemProxyTest, TheUsersProxyIsReadFromInternetSettings) {
    const InternetSettings settings;
    settings.Set(true, "proxy.example:3128", "<local>;*.corp.example");
    const SystemProxySettings read = ReadSystemProxy("http://ip.example/ip.php3");
    EXPECT_EQ(read.form, SystemProxySettings::Form::WindowsLists);
    EXPECT_EQ(read.proxyList, "proxy.example:3128");
    EXPECT_EQ(read.bypassList, "<local>;*.corp.example");
}

TEST(SystemProxyTest, ADisabledProxyIsNone) {
    const InternetSettings settings;
    settings.Set(false, "proxy.example:3128", "");
    EXPECT_EQ(ReadSystemProxy("http://ip.example/ip.php3").form, SystemProxySettings::Form::None);
}

TEST(SystemProxyTest, TheAddressIsFetchedThroughTheProxyWindowsNamesUnlessItIsBypassed) {
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n127.0.0.1\n";
    test::ScriptedServer proxy(test::ScriptedServer::ReplyThen(reply, test::Ending::Close));
    test::ScriptedServer service(test::ScriptedServer::ReplyThen(reply, test::Ending::Close));
    const InternetSettings settings;
    const std::string url = "http://" + service.HostAndPort() + "/ip.php3";
    const auto fetch = [&url] {
        net::TIdHTTP http;
        http.ThroughProxy(net::ProxyFor(ReadSystemProxy(url), url));
        return http.Get(url);
    };

    settings.Set(true, "http=" + proxy.HostAndPort() + ";https=" + proxy.HostAndPort(), "*.corp.example");
    EXPECT_EQ(fetch(), "127.0.0.1\n");
    EXPECT_TRUE(proxy.Received().starts_with("GET " + url + " HTTP/1.1\r\n")) << proxy.Received();
    EXPECT_EQ(service.Connections(), 0);

    settings.Set(true, proxy.HostAndPort(), "*.corp.example;127.0.0.*");
    EXPECT_EQ(fetch(), "127.0.0.1\n");
    EXPECT_EQ(proxy.Connections(), 1) << "bypassed";
    EXPECT_EQ(service.Connections(), 1);
}

TEST(SystemProxyTest, APacScriptNamesTheProxyForTheUrl) {
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n127.0.0.1\n";
    test::ScriptedServer proxy(test::ScriptedServer::ReplyThen(reply, test::Ending::Close));
    const std::string script = "function FindProxyForURL(url, host) {\n"
                               "    if (host == \"127.0.0.2\") return \"PROXY " + proxy.HostAndPort() + "\";\n"
                               "    return \"DIRECT\";\n}\n";
    test::ScriptedServer scripts(test::ScriptedServer::ReplyThen(
        "HTTP/1.1 200 OK\r\nContent-Type: application/x-ns-proxy-autoconfig\r\nContent-Length: " +
            std::to_string(script.size()) + "\r\nConnection: close\r\n\r\n" + script,
        test::Ending::Close));
    const InternetSettings settings;
    settings.SetScript("http://" + scripts.HostAndPort() + "/proxy.pac");

    const SystemProxySettings named = ReadSystemProxy("http://127.0.0.2:9/ip.php3");
    EXPECT_EQ(named.form, SystemProxySettings::Form::WindowsLists);
    EXPECT_EQ(named.proxyList, proxy.HostAndPort());
    EXPECT_EQ(ReadSystemProxy("http://127.0.0.3:9/ip.php3").form, SystemProxySettings::Form::None);
}

}  // namespace
}  // namespace tovrin::platform
