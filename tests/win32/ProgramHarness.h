#pragma once
// What the tests of a whole tovrin.exe under Wine share: a loopback address
// service, a started program read through its windows, and the registry of
// the test's Wine prefix as a user would see it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ui/win32/NotifyIcon.h"
#include "tests/support/win32/BoxWindows.h"

namespace tovrin::testing {

using namespace std::chrono_literals;

// Polls `condition` until it holds or a generous deadline passes.
inline bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 30s) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        ::Sleep(20);
    }
    return true;
}

// A file of the build, as a Windows path (Wine maps / to Z:).
inline std::string WindowsPath(std::string path) {
    if (!path.empty() && path.front() == '/') path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

class Winsock {
public:
    Winsock() {
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { ::WSACleanup(); }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;
};

// An address service on loopback, one request per connection, that counts
// them: answers with `bodies` in turn, then with the last one for as long as
// it is asked.
class LoopbackAddressService {
public:
    explicit LoopbackAddressService(std::string body) : LoopbackAddressService(std::vector<std::string>{std::move(body)}) {}
    explicit LoopbackAddressService(std::vector<std::string> bodies) : bodies_(std::move(bodies)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(listener_, 8) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ::ntohs(address.sin_port);
        }
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackAddressService() {
        ::closesocket(listener_);
        thread_.join();
    }
    LoopbackAddressService(const LoopbackAddressService&) = delete;
    LoopbackAddressService& operator=(const LoopbackAddressService&) = delete;

    [[nodiscard]] std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
    [[nodiscard]] std::size_t Answered() const { return answered_.load(); }

private:
    void Serve() {
        for (;;) {
            const SOCKET connection = ::accept(listener_, nullptr, nullptr);
            if (connection == INVALID_SOCKET) return;
            std::string received;
            char buffer[4096];
            while (received.find("\r\n\r\n") == std::string::npos) {
                const int n = ::recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                received.append(buffer, static_cast<std::size_t>(n));
            }
            const std::string& body = bodies_[std::min(answered_.load(), bodies_.size() - 1)];
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                      "\r\nConnection: close\r\n\r\n" + body;
            ::send(connection, reply.data(), static_cast<int>(reply.size()), 0);
            ++answered_;
            ::shutdown(connection, SD_SEND);
            ::closesocket(connection);
        }
    }

    std::vector<std::string> bodies_;
    std::uint16_t port_ = 0;
    SOCKET listener_ = INVALID_SOCKET;
    std::atomic<std::size_t> answered_{0};
    std::thread thread_;
};

// A started program; ended by force if the test has not ended it.
class StartedProgram {
public:
    explicit StartedProgram(const std::string& path, const std::string& arguments = {}) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        std::string commandLine = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
        started_ = ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    &startup, &process_) != 0;
    }
    ~StartedProgram() {
        if (!started_) return;
        if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_.hProcess, 99);
            ::WaitForSingleObject(process_.hProcess, 10000);
        }
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    [[nodiscard]] bool Started() const { return started_; }
    [[nodiscard]] DWORD Id() const { return process_.dwProcessId; }

    // Its visible main window, or null. (The application's hidden window
    // bears the title, which may read "Tovrin" too.)
    [[nodiscard]] HWND MainWindow() const {
        for (HWND window : WindowsOfProcess(process_.dwProcessId)) {
            if (::IsWindowVisible(window) && ClassOf(window) == "TovrinForm" && WindowText(window) == "Tovrin") {
                return window;
            }
        }
        return nullptr;
    }
    // Its top-level window of class `className`, visible or not, or null.
    [[nodiscard]] HWND WindowOfClass(const std::string& className) const {
        for (HWND window : WindowsOfProcess(process_.dwProcessId)) {
            if (ClassOf(window) == className) return window;
        }
        return nullptr;
    }

    // Its hidden windows of icons in the notification area (the tray icon's
    // and the change notices').
    [[nodiscard]] std::vector<HWND> NotifyIconWindows() const {
        std::vector<HWND> found;
        for (HWND window : WindowsOfProcess(process_.dwProcessId)) {
            if (ClassOf(window) == ui::win32::kNotifyIconWindowClass) found.push_back(window);
        }
        return found;
    }
    // The tray icon's window, or null.
    [[nodiscard]] HWND TrayIconWindow() const {
        for (HWND window : NotifyIconWindows()) {
            if (WindowText(window) == ui::win32::kTrayIconWindowName) return window;
        }
        return nullptr;
    }

    // Its open message boxes, newest (topmost) first.
    [[nodiscard]] std::vector<HWND> Boxes() const {
        std::vector<HWND> boxes;
        for (HWND window : WindowsOfProcess(process_.dwProcessId)) {
            if (IsBoxWindow(window) && ::IsWindowVisible(window)) boxes.push_back(window);
        }
        return boxes;
    }
    // The same as "caption|message", one a line: what a test that waits in
    // vain shows.
    [[nodiscard]] std::string DescribeBoxes() const {
        std::string boxes;
        for (HWND window : WindowsOfProcess(process_.dwProcessId)) {
            if (IsBoxWindow(window) && ::IsWindowVisible(window)) boxes += DescribeBox(window) + "\n";
        }
        return boxes.empty() ? "(no box)" : boxes;
    }

    // The exit code, or -1 if it had not ended within `deadline`.
    [[nodiscard]] int ExitCode(std::chrono::milliseconds deadline = 60s) const {
        if (::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(deadline.count())) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<int>(code);
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

// The multi-line text box of tovrin's window.
inline HWND MemoOf(HWND window) {
    HWND memo = nullptr;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM found) -> BOOL {
            const auto style = static_cast<DWORD>(::GetWindowLongPtrA(child, GWL_STYLE));
            if (ClassOf(child) != "Edit" || (style & ES_MULTILINE) == 0) return TRUE;
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&memo));
    return memo;
}

// Values of HKEY_CURRENT_USER as a user would read them with regedit.
inline bool RegistryValueExists(const std::string& key, const char* name) {
    return ::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}
inline std::string RegistryString(const std::string& key, const char* name) {
    char text[2048] = {};
    DWORD bytes = sizeof text - 1;
    if (::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                       nullptr, text, &bytes) != ERROR_SUCCESS) {
        return "(absent)";
    }
    return text;
}
inline DWORD RegistryDword(const std::string& key, const char* name) {
    DWORD value = 0;
    DWORD bytes = sizeof value;
    if (::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &bytes) !=
        ERROR_SUCCESS) {
        return 0xFFFFFFFF;
    }
    return value;
}
inline void SetRegistryString(const std::string& key, const char* name, const std::string& value) {
    ::RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                      static_cast<DWORD>(value.size() + 1));
}
inline void SetRegistryDword(const std::string& key, const char* name, DWORD value) {
    ::RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof value);
}
inline bool RegistryKeyExists(const std::string& key) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    ::RegCloseKey(opened);
    return true;
}
// How many values a key holds.
inline std::size_t RegistryValueCount(const std::string& key) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return 0;
    DWORD values = 0;
    ::RegQueryInfoKeyA(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr);
    ::RegCloseKey(opened);
    return values;
}

}  // namespace tovrin::testing
