// tovrin.exe itself under Wine, against a loopback address service named in
// the registry: what it sends, what it shows in its text box, and the boxes
// of a refused connection, read through the program's windows from here.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/Menus.h"
#include "ui/win32/NotifyIcon.h"
#include "tests/win32/ProgramHarness.h"

namespace tovrin::testing {
namespace {

constexpr const char* kApplicationKey = "Software\\tovrin";

std::string ProgramPath() { return WindowsPath(TOVRIN_EXECUTABLE); }

SOCKET ListeningSocket(std::uint16_t& port) {
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::closesocket(listener);
        return INVALID_SOCKET;
    }
    port = ::ntohs(address.sin_port);
    return listener;
}

// A port on which nobody listens: one that was just bound and let go.
std::uint16_t RefusingPort() {
    std::uint16_t port = 0;
    ::closesocket(ListeningSocket(port));
    return port;
}

// An address service for one request: keeps the request's bytes, answers
// with `reply` and closes.
class OneRequestService {
public:
    explicit OneRequestService(std::string reply) : reply_(std::move(reply)) {
        listener_ = ListeningSocket(port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~OneRequestService() {
        ::closesocket(listener_);
        thread_.join();
    }
    OneRequestService(const OneRequestService&) = delete;
    OneRequestService& operator=(const OneRequestService&) = delete;

    [[nodiscard]] std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
    // The request's head once it is complete; empty until then.
    [[nodiscard]] std::string Received() const {
        return answered_.load() ? received_ : std::string();
    }

private:
    void Serve() {
        const SOCKET connection = ::accept(listener_, nullptr, nullptr);
        if (connection == INVALID_SOCKET) return;
        char buffer[4096];
        while (received_.find("\r\n\r\n") == std::string::npos) {
            const int n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received_.append(buffer, static_cast<std::size_t>(n));
        }
        ::send(connection, reply_.data(), static_cast<int>(reply_.size()), 0);
        answered_.store(true);
        ::shutdown(connection, SD_SEND);
        ::closesocket(connection);
    }

    std::string reply_;
    std::uint16_t port_ = 0;
    SOCKET listener_ = INVALID_SOCKET;
    std::string received_;
    std::atomic<bool> answered_{false};
    std::thread thread_;
};

// An address service that answers its first `answered` connections with an
// address and closes, then accepts every later one and says nothing on it:
// a fetch from then on stalls until the program gives up on it.
class FallingSilentService {
public:
    explicit FallingSilentService(std::size_t answered) : answered_(answered) {
        listener_ = ListeningSocket(port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FallingSilentService() {
        ::closesocket(listener_);
        thread_.join();
        for (const SOCKET connection : silent_) ::closesocket(connection);
    }
    FallingSilentService(const FallingSilentService&) = delete;
    FallingSilentService& operator=(const FallingSilentService&) = delete;

    [[nodiscard]] std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
    // Connections taken without an answer so far.
    [[nodiscard]] std::size_t Stalled() const { return stalled_.load(); }

private:
    void Serve() {
        for (std::size_t served = 0;; ++served) {
            const SOCKET connection = ::accept(listener_, nullptr, nullptr);
            if (connection == INVALID_SOCKET) return;
            if (served >= answered_) {
                silent_.push_back(connection);
                ++stalled_;
                continue;
            }
            char buffer[4096];
            std::string received;
            while (received.find("\r\n\r\n") == std::string::npos) {
                const int n = ::recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                received.append(buffer, static_cast<std::size_t>(n));
            }
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\n10.0.0.1\n";
            ::send(connection, reply.data(), static_cast<int>(reply.size()), 0);
            ::shutdown(connection, SD_SEND);
            ::closesocket(connection);
        }
    }

    std::size_t answered_;
    std::uint16_t port_ = 0;
    SOCKET listener_ = INVALID_SOCKET;
    std::vector<SOCKET> silent_;
    std::atomic<std::size_t> stalled_{0};
    std::thread thread_;
};

// The program's settings in this Wine prefix's registry: a fresh key with the
// service to ask and, if given, the period text the window restores.
void WriteSettings(const std::string& serviceHost, const std::string& period = {}) {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kApplicationKey);
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kApplicationKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(key, "ServiceHost", 0, REG_SZ, reinterpret_cast<const BYTE*>(serviceHost.c_str()),
                     static_cast<DWORD>(serviceHost.size() + 1));
    if (!period.empty()) {
        HKEY form = nullptr;
        ASSERT_EQ(::RegCreateKeyExA(key, "TForm1", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &form, nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExA(form, "OkresE_Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(period.c_str()),
                         static_cast<DWORD>(period.size() + 1));
        ::RegCloseKey(form);
    }
    ::RegCloseKey(key);
}

// Turns one of the switches for the tray icon and the change notices on.
void SwitchOn(const char* name) { SetRegistryDword(kApplicationKey, name, 1); }

// Whether `name` is a value of the application's key (or of its subkey `subkey`).
bool HasValue(const char* subkey, const char* name) {
    return RegistryValueExists(std::string(kApplicationKey) + (*subkey != '\0' ? "\\" : "") + subkey, name);
}

// How many values the window's section holds.
std::size_t StoredFormValues() { return RegistryValueCount(std::string(kApplicationKey) + "\\TForm1"); }

// Runs one of Wine's own programs (taskkill, wineboot) to its end.
bool RunToItsEnd(std::string commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &process) == 0) {
        return false;
    }
    const bool ended = ::WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return ended;
}

// A started tovrin.exe, the build's own unless told another.
class Program : public StartedProgram {
public:
    explicit Program(const std::string& path = ProgramPath()) : StartedProgram(path) {}
};

class ProgramTest : public ::testing::Test {
protected:
    void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, kApplicationKey); }
    Winsock winsock;
};

// The first show fetches: the request goes out byte for byte, the body lands
// in the text box unchanged, and closing the window ends the run with 0.
TEST_F(ProgramTest, FirstFetchSendsTheRequestAndShowsTheBody) {
    const std::string body = "203.0.113.7\n";
    OneRequestService service("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body);
    WriteSettings(service.HostAndPort());
    Program program;
    ASSERT_TRUE(program.Started()) << ProgramPath();

    ASSERT_TRUE(Eventually([&] { return !service.Received().empty(); })) << "no request came";
    EXPECT_EQ(service.Received(), "GET /ip.php3 HTTP/1.1\r\nContent-Type: text/html\r\nHost: " +
                                      service.HostAndPort() +
                                      "\r\nAccept: text/html, */*\r\n"
                                      "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n");
    HWND window = nullptr;
    ASSERT_TRUE(Eventually([&] { return (window = program.MainWindow()) != nullptr; })) << "no window showed";
    HWND memo = MemoOf(window);
    ASSERT_NE(memo, nullptr);
    // The multi-line box shows a lone LF as it is; its text is the body's bytes.
    EXPECT_TRUE(Eventually([&] { return WindowText(memo) == body; })) << WindowText(memo);
    EXPECT_TRUE(program.Boxes().empty());
    // Both switches off: nothing of the tray icon or the notices exists.
    EXPECT_TRUE(program.NotifyIconWindows().empty());

    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.ExitCode(), 0);
}

// A refused connection at the first show: one box, captioned with the
// program's title, with the socket error's text and its full stop, before the
// window shows; closing it shows the window with its text box untouched.
TEST_F(ProgramTest, RefusedConnectionShowsTheSocketErrorBox) {
    WriteSettings("127.0.0.1:" + std::to_string(RefusingPort()));
    Program program;
    ASSERT_TRUE(program.Started()) << ProgramPath();

    std::vector<HWND> boxes;
    ASSERT_TRUE(Eventually([&] { return !(boxes = program.Boxes()).empty(); })) << "no box opened";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(DescribeBox(boxes.front()), "tovrin|Socket Error # 10061\r\nConnection refused.");
    EXPECT_EQ(program.MainWindow(), nullptr) << "the window shows once the first refresh has ended";

    ::PostMessageA(boxes.front(), WM_COMMAND, IDOK, 0);
    HWND window = nullptr;
    ASSERT_TRUE(Eventually([&] { return (window = program.MainWindow()) != nullptr; })) << "no window showed";
    EXPECT_EQ(WindowText(MemoOf(window)), "Memo\r\n");
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.ExitCode(), 0);
}

// Ticks go on while a box is open: with an interval of 1024 ms and the
// service refusing, each tick opens one more box over the last, and the older
// box is disabled under the newer.
TEST_F(ProgramTest, FailedTicksStackBoxes) {
    WriteSettings("127.0.0.1:" + std::to_string(RefusingPort()), "41589600");
    Program program;
    ASSERT_TRUE(program.Started()) << ProgramPath();

    std::vector<HWND> boxes;
    ASSERT_TRUE(Eventually([&] { return (boxes = program.Boxes()).size() >= 2; })) << "no second box opened";
    for (HWND box : boxes) EXPECT_EQ(DescribeBox(box), "tovrin|Socket Error # 10061\r\nConnection refused.");
    EXPECT_TRUE(::IsWindowEnabled(boxes.front()));
    EXPECT_FALSE(::IsWindowEnabled(boxes.back()));
}

// A start-up failure: the timer is refused while the window loads. The
// last-resort box names the wrapping class, the module and the place, then
// the message; there is no window, and the run ends with 1.
// A fetch that the service never answers holds the only thread of the
// program. A polite close (taskkill without /f posts WM_CLOSE to the
// program's windows) and the end of the session (sent WM_QUERYENDSESSION and
// WM_ENDSESSION) still end it within moments, with its settings saved, both
// during the first fetch (the window not shown yet) and during a later one.
TEST_F(ProgramTest, StalledFetchEndsOnAPoliteCloseAndOnTheSessionsEnd) {
    const struct {
        const char* what;
        std::size_t answeredFirst;  // 0: the first fetch stalls; 1: the first tick's
        const char* ask;
    } cases[] = {
        {"taskkill during the first fetch", 0, "taskkill.exe /im tovrin.exe"},
        {"end of the session during the first fetch", 0, "wineboot.exe --end-session"},
        {"taskkill during a tick's fetch", 1, "taskkill.exe /im tovrin.exe"},
        {"end of the session during a tick's fetch", 1, "wineboot.exe --end-session"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FallingSilentService service(c.answeredFirst);
        // The period wraps to 1024 ms, so the first tick comes soon.
        WriteSettings(service.HostAndPort(), c.answeredFirst > 0 ? "41589600" : "");
        Program program;
        ASSERT_TRUE(program.Started()) << ProgramPath();
        if (c.answeredFirst > 0) {
            ASSERT_TRUE(Eventually([&] { return program.MainWindow() != nullptr; })) << "no window showed";
        }
        ASSERT_TRUE(Eventually([&] { return service.Stalled() > 0; })) << "no fetch reached the service";
        ::Sleep(500);  // well inside the stalled fetch
        EXPECT_EQ(c.answeredFirst > 0, program.MainWindow() != nullptr);
        ASSERT_TRUE(RunToItsEnd(c.ask));
        EXPECT_EQ(program.ExitCode(2s), 0);
        EXPECT_EQ(StoredFormValues(), 10u);
        EXPECT_TRUE(program.Boxes().empty());
    }
}

// A service that accepts and then says nothing holds the first refresh for
// the half minute any wait for data may last, not for ever: then the Read
// Timeout box opens, and closing it shows the window, which closes as usual.
// (The program's own limit, so this test takes that long.)
TEST_F(ProgramTest, ASilentServiceEndsTheFirstRefreshWithReadTimeout) {
    FallingSilentService service(0);
    WriteSettings(service.HostAndPort());
    Program program;
    ASSERT_TRUE(program.Started()) << ProgramPath();
    ASSERT_TRUE(Eventually([&] { return service.Stalled() > 0; })) << "no fetch reached the service";

    std::vector<HWND> boxes;
    ASSERT_TRUE(Eventually([&] { return !(boxes = program.Boxes()).empty(); }, 45s)) << "no box opened";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(DescribeBox(boxes.front()), "tovrin|Read Timeout.");
    ::PostMessageA(boxes.front(), WM_COMMAND, IDOK, 0);
    HWND window = nullptr;
    ASSERT_TRUE(Eventually([&] { return (window = program.MainWindow()) != nullptr; })) << "no window showed";
    EXPECT_EQ(WindowText(MemoOf(window)), "Memo\r\n");
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_EQ(StoredFormValues(), 10u);
}

TEST_F(ProgramTest, RefusedTimerAtStartEndsWithTheLastResortBox) {
    WriteSettings("127.0.0.1:" + std::to_string(RefusingPort()));
    Program program(WindowsPath(TOVRIN_REFUSED_TIMER_EXECUTABLE));
    ASSERT_TRUE(program.Started());

    std::vector<HWND> boxes;
    ASSERT_TRUE(Eventually([&] { return !(boxes = program.Boxes()).empty(); })) << "no box opened";
    ASSERT_EQ(boxes.size(), 1u);
    const std::string box = DescribeBox(boxes.front());
    const std::string prefix = "Application Error|Exception EReadError in module tovrin.exe at ";
    ASSERT_EQ(box.substr(0, prefix.size()), prefix) << box;
    const std::string address = box.substr(prefix.size(), 8);
    EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << address;
    EXPECT_EQ(box.substr(prefix.size() + 8),
              ".\r\nError reading Timer1.OnTimer: Not enough timers available.\r\n");
    EXPECT_EQ(::GetWindow(boxes.front(), GW_OWNER), nullptr);
    EXPECT_EQ(program.MainWindow(), nullptr);

    ::PostMessageA(boxes.front(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.ExitCode(), 1);
}

// Whether the notification area holds the icon `id` of `window`: changing
// nothing of an icon succeeds only for an icon that is there.
bool InNotificationArea(HWND window, UINT id) {
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = id;
    return ::Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

std::string ClipboardText() {
    if (::OpenClipboard(nullptr) == FALSE) return "(clipboard busy)";
    std::string text;
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        if (const auto* bytes = static_cast<const char*>(::GlobalLock(data))) {
            text.assign(bytes, strnlen(bytes, ::GlobalSize(data)));
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

void EmptyTheClipboard() {
    ASSERT_NE(::OpenClipboard(nullptr), FALSE);
    ::EmptyClipboard();
    ::CloseClipboard();
}

UINT CommandOf(app::TrayItem item) {
    return ui::win32::kTrayFirstCommand + static_cast<UINT>(app::Id(item));
}

// With the tray icon switched on, the icon is in the notification area,
// "Copy address" puts the address without its line break on the clipboard,
// and "Quit" from the icon's menu is the normal close: the window's settings
// are saved and the run ends with 0. The menu is driven with the keyboard as
// a user would: it opens on a right click on the icon, Up selects its last
// item, Enter runs it.
TEST_F(ProgramTest, TrayIconCopiesTheAddressAndItsMenuQuits) {
    const std::string body = " 203.0.113.7\r\n";
    OneRequestService service("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body);
    WriteSettings(service.HostAndPort());
    SwitchOn("TrayIcon");
    EmptyTheClipboard();
    Program program;
    ASSERT_TRUE(program.Started()) << ProgramPath();

    HWND window = nullptr;
    ASSERT_TRUE(Eventually([&] { return (window = program.MainWindow()) != nullptr; })) << "no window showed";
    ASSERT_TRUE(Eventually([&] { return WindowText(MemoOf(window)) == body; })) << WindowText(MemoOf(window));
    const HWND tray = program.TrayIconWindow();
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(InNotificationArea(tray, ui::win32::kTrayIconId));
    EXPECT_FALSE(InNotificationArea(tray, ui::win32::kTrayIconId + 1)) << "the probe tells icons apart";

    ::PostMessageA(tray, WM_COMMAND, CommandOf(app::TrayItem::CopyAddress), 0);
    // Read once the program owns the clipboard: polling it open from here
    // while the program copies could keep the clipboard from the program.
    EXPECT_TRUE(Eventually([&] {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(::GetClipboardOwner(), &owner);
        return owner == program.Id();
    }));
    EXPECT_EQ(ClipboardText(), "203.0.113.7");
    EXPECT_TRUE(program.Boxes().empty());
    EXPECT_FALSE(HasValue("TForm1", "FormVersion")) << "saved before the close";

    ::PostMessageA(tray, ui::win32::kNotifyIconMessage, ui::win32::kTrayIconId, WM_RBUTTONUP);
    HWND menu = nullptr;
    ASSERT_TRUE(Eventually([&] {
        for (HWND candidate : WindowsOfProcess(program.Id())) {
            if (ClassOf(candidate) == "#32768" && ::IsWindowVisible(candidate)) menu = candidate;
        }
        return menu != nullptr;
    })) << "no menu opened";
    ::PostMessageA(menu, WM_KEYDOWN, VK_UP, 0);
    ::PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);

    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_TRUE(HasValue("TForm1", "FormVersion"));
    EXPECT_TRUE(HasValue("", "TrayIcon"));
    EXPECT_FALSE(InNotificationArea(tray, ui::win32::kTrayIconId)) << "the icon went with the program";
}

// Change notices on, tray icon off: no icon in the notification area until
// the address changes; then the notices put up their own icon for the
// balloon (the balloon itself is drawn by Wine's explorer, out of reach of
// this test). With a refresh every 1024 ms.
TEST_F(ProgramTest, ChangeNoticeComesAsABalloonWithoutTheTrayIcon) {
    LoopbackAddressService service(std::vector<std::string>{"10.0.0.1\n", "10.0.0.1\n", "10.0.0.2\n"});
    WriteSettings(service.HostAndPort(), "41589600");
    SwitchOn("NotifyOnChange");
    Program program;
    ASSERT_TRUE(program.Started()) << ProgramPath();

    HWND window = nullptr;
    ASSERT_TRUE(Eventually([&] { return (window = program.MainWindow()) != nullptr; })) << "no window showed";
    ASSERT_TRUE(Eventually([&] { return service.Answered() >= 2; }));
    const auto icons = [&](UINT id) {
        std::size_t found = 0;
        for (HWND icon : program.NotifyIconWindows()) found += InNotificationArea(icon, id) ? 1 : 0;
        return found;
    };
    constexpr UINT kNoticeIconId = 2;
    EXPECT_EQ(icons(kNoticeIconId), 0u) << "the same address twice: no notice";
    EXPECT_TRUE(Eventually([&] { return icons(kNoticeIconId) == 1; })) << "no notice for the change";
    EXPECT_EQ(icons(ui::win32::kTrayIconId), 0u) << "no tray icon while it is off";

    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.ExitCode(), 0);
}

UINT WindowCommandOf(app::WindowItem item) {
    return ui::win32::kWindowMenuFirstCommand + ui::win32::kWindowMenuCommandStep * static_cast<UINT>(app::Id(item));
}

// A REG_DWORD under the application's key; -1 when there is none.
long long DwordValue(const char* name) {
    DWORD data = 0;
    DWORD size = sizeof data;
    if (::RegGetValueA(HKEY_CURRENT_USER, kApplicationKey, name, RRF_RT_REG_DWORD, nullptr, &data, &size) !=
        ERROR_SUCCESS) {
        return -1;
    }
    return data;
}

// F5 in the window and "Refresh now" in its menu fetch at once, once each.
// The period is five minutes: no tick comes in between.
TEST_F(ProgramTest, F5AndTheWindowsMenuRefreshNow) {
    LoopbackAddressService service(std::vector<std::string>{"10.0.0.1\n", "10.0.0.2\n", "10.0.0.3\n"});
    WriteSettings(service.HostAndPort());
    Program program;
    ASSERT_TRUE(program.Started()) << ProgramPath();
    HWND window = nullptr;
    ASSERT_TRUE(Eventually([&] { return (window = program.MainWindow()) != nullptr; })) << "no window showed";
    const HWND memo = MemoOf(window);
    ASSERT_TRUE(Eventually([&] { return WindowText(memo) == "10.0.0.1\n"; }));

    ::PostMessageA(memo, WM_KEYDOWN, VK_F5, 1);
    ::PostMessageA(memo, WM_KEYUP, VK_F5, static_cast<LPARAM>(0xC0000001u));
    EXPECT_TRUE(Eventually([&] { return WindowText(memo) == "10.0.0.2\n"; })) << WindowText(memo);
    ::PostMessageA(window, WM_SYSCOMMAND, WindowCommandOf(app::WindowItem::RefreshNow), 0);
    EXPECT_TRUE(Eventually([&] { return WindowText(memo) == "10.0.0.3\n"; })) << WindowText(memo);
    ::Sleep(500);
    EXPECT_EQ(service.Answered(), 3u) << "the show's fetch, then one each";
    EXPECT_TRUE(program.Boxes().empty());

    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.ExitCode(), 0);
}

// With both switches off, the window's menu switches the tray icon on, and
// after the tray menu switched it off, on again; each menu writes the same
// values.
TEST_F(ProgramTest, TheWindowsMenuSwitchesAsTheTrayMenuDoes) {
    LoopbackAddressService service(std::vector<std::string>{"10.0.0.1\n"});
    WriteSettings(service.HostAndPort());
    Program program;
    ASSERT_TRUE(program.Started()) << ProgramPath();
    HWND window = nullptr;
    ASSERT_TRUE(Eventually([&] { return (window = program.MainWindow()) != nullptr; })) << "no window showed";
    EXPECT_TRUE(program.NotifyIconWindows().empty());

    ::PostMessageA(window, WM_SYSCOMMAND, WindowCommandOf(app::WindowItem::TrayIcon), 0);
    EXPECT_TRUE(Eventually([] { return DwordValue("TrayIcon") == 1; }));
    HWND tray = nullptr;
    ASSERT_TRUE(Eventually([&] { return (tray = program.TrayIconWindow()) != nullptr; }));
    EXPECT_TRUE(Eventually([&] { return InNotificationArea(tray, ui::win32::kTrayIconId); }));

    ::PostMessageA(tray, WM_COMMAND, CommandOf(app::TrayItem::TrayIcon), 0);
    EXPECT_TRUE(Eventually([] { return DwordValue("TrayIcon") == 0; }));
    EXPECT_TRUE(Eventually([&] { return !InNotificationArea(tray, ui::win32::kTrayIconId); }));
    ::PostMessageA(window, WM_SYSCOMMAND, WindowCommandOf(app::WindowItem::TrayIcon), 0);
    EXPECT_TRUE(Eventually([] { return DwordValue("TrayIcon") == 1; }));
    EXPECT_TRUE(Eventually([&] { return InNotificationArea(tray, ui::win32::kTrayIconId); }));

    ::PostMessageA(window, WM_SYSCOMMAND, WindowCommandOf(app::WindowItem::ChangeNotices), 0);
    EXPECT_TRUE(Eventually([] { return DwordValue("NotifyOnChange") == 1; }));
    ::PostMessageA(tray, WM_COMMAND, CommandOf(app::TrayItem::ChangeNotices), 0);
    EXPECT_TRUE(Eventually([] { return DwordValue("NotifyOnChange") == 0; }));
    EXPECT_TRUE(program.Boxes().empty());

    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_EQ(StoredFormValues(), 10u);
}

}  // namespace
}  // namespace tovrin::testing
