// Start at login on Windows: the value "Tovrin" under the user's Run key,
// holding the quoted path of the running executable. The installer's "Start
// Tovrin when I sign in" writes the same value.
#include "platform/StartAtLogin.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/win32/ScopedHandles.h"

namespace tovrin::platform {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kRunValue = L"Tovrin";
// Far above any command line Windows runs (32767 characters); a longer value names no program of ours.
constexpr DWORD kMaxRunValueBytes = 32768 * sizeof(wchar_t);

std::wstring ExecutablePathW() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return path.substr(0, length);
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

// The program that a Run command starts: the quoted path at its start, or
// else the whole command, as long as it names a file (Windows tries an
// unquoted path with blanks as it stands first).
std::wstring_view ProgramOf(std::wstring_view command) {
    while (!command.empty() && command.front() == L' ') command.remove_prefix(1);
    if (!command.empty() && command.front() == L'"') {
        command.remove_prefix(1);
        return command.substr(0, command.find(L'"'));
    }
    while (!command.empty() && command.back() == L' ') command.remove_suffix(1);
    return command;
}

bool SamePath(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// "Tovrin cannot start at login: <the system's text>"
[[noreturn]] void Fail(const char* what, LSTATUS error) {
    char* text = nullptr;
    ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = text != nullptr ? text : "Error " + std::to_string(error) + ".";
    if (text != nullptr) ::LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) reason.pop_back();
    throw EStartAtLoginError(std::string("Tovrin cannot ") + what + ": " + reason);
}

}  // namespace

bool StartsAtLogin() {
    DWORD bytes = 0;
    // A REG_SZ, or a REG_EXPAND_SZ with its variables expanded.
    constexpr DWORD kStrings = RRF_RT_REG_SZ;
    if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, kStrings, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
        bytes > kMaxRunValueBytes) {
        return false;
    }
    std::wstring command(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(command.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, kStrings, nullptr, command.data(), &bytes) !=
        ERROR_SUCCESS) {
        return false;  // changed between the two reads: taken as it is at the next look
    }
    command.resize(wcsnlen(command.c_str(), command.size()));
    const std::wstring program = ExecutablePathW();
    return !program.empty() && SamePath(ProgramOf(command), program);
}

void SetStartAtLogin(bool on) {
    if (!on) {
        const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValue);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) Fail("stop starting at login", status);
        return;
    }
    const std::wstring program = ExecutablePathW();
    if (program.empty()) Fail("start at login", ERROR_BAD_PATHNAME);
    const std::wstring command = L"\"" + program + L"\"";
    HKEY created = nullptr;
    LSTATUS status =
        ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &created, nullptr);
    if (status == ERROR_SUCCESS) {
        const OpenKey key(created);
        status = ::RegSetValueExW(key.Get(), kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                  static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
    if (status != ERROR_SUCCESS) Fail("start at login", status);
}

}  // namespace tovrin::platform
