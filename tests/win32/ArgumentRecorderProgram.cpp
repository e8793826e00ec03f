// The Windows side of tests/support/ArgumentRecorder.h: splits its command
// line as CommandLineToArgvW does (as the C runtime would), appends the
// arguments after the log's and the gate's to the log in UTF-8, and waits
// for the gate. Shows no window and reads nothing. Started with a console
// window, or with input or output that is not the null device, it records
// that too, as arguments no test expects.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.pop_back();
    return narrow;
}

}  // namespace

int main() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr || count < 3) return 2;
    std::string record;
    for (int i = 3; i < count; ++i) record += "[" + Utf8(arguments[i]) + "]\n";
    if (::GetConsoleWindow() != nullptr) record += "[a console window]\n";
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = ::GetStdHandle(which);
        DWORD mode = 0;
        // The null device is a character device that is no console.
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_CHAR ||
            ::GetConsoleMode(handle, &mode)) {
            record += "[standard handle " + std::to_string(static_cast<long>(which)) + " is not the null device]\n";
        }
    }
    record += "end\n";
    const HANDLE log = ::CreateFileW(arguments[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    ::WriteFile(log, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    ::CloseHandle(log);
    while (::GetFileAttributesW(arguments[2]) == INVALID_FILE_ATTRIBUTES) ::Sleep(20);
    return 0;
}
