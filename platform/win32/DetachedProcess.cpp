#include "platform/DetachedProcess.h"

#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/win32/LibraryFunction.h"
#include "platform/win32/WideText.h"

namespace tovrin::platform {
namespace {

using SplitFunction = LPWSTR*(WINAPI*)(LPCWSTR, int*);

// shell32 is loaded at the first command only: importing it would load it,
// and the seven libraries it imports, at every start.
SplitFunction CommandLineToArgv() noexcept {
    static const SplitFunction function = [] {
        SplitFunction found = nullptr;
        const HMODULE shell = ::LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (shell != nullptr) (void)FindFunction(shell, "CommandLineToArgvW", found);
        return found;
    }();
    return function;
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

// "<program>: <the system's text for the error>"
[[noreturn]] void Fail(std::wstring_view program, DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = text != nullptr ? Utf8FromWide(std::wstring_view(text, length))
                                         : "Error " + std::to_string(error) + ".";
    if (text != nullptr) ::LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) reason.pop_back();
    throw EProcessStartError(Utf8FromWide(program) + ": " + reason);
}

// The first argument of `line` as CommandLineToArgvW reads it.
std::wstring ProgramOf(const std::wstring& line) {
    const SplitFunction split = CommandLineToArgv();
    if (split == nullptr) Fail(L"CommandLineToArgvW", ERROR_PROC_NOT_FOUND);
    int count = 0;
    LPWSTR* arguments = split(line.c_str(), &count);
    if (arguments == nullptr) Fail(L"CommandLineToArgvW", ::GetLastError());
    std::wstring program = count > 0 ? arguments[0] : L"";
    ::LocalFree(arguments);
    return program;
}

constexpr const char* kNoProgram = "the command line names no program";

// The line without the blanks before its program, which would make
// CommandLineToArgvW read an empty name.
std::wstring WithoutLeadingBlanks(std::string_view commandLine) {
    std::wstring line = WideFromUtf8(commandLine);
    const auto first = line.find_first_not_of(L" \t\r\n");
    line.erase(0, first == std::wstring::npos ? line.size() : first);
    return line;
}

bool EndsWith(std::wstring_view text, std::wstring_view end) {
    return text.size() >= end.size() &&
           ::CompareStringOrdinal(text.data() + text.size() - end.size(), static_cast<int>(end.size()), end.data(),
                                  static_cast<int>(end.size()), TRUE) == CSTR_EQUAL;
}

// The null device, for the program's input and output, inheritable by it alone.
class NullDevice {
public:
    NullDevice() {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        handle_ = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                OPEN_EXISTING, 0, nullptr);
    }
    ~NullDevice() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    NullDevice(const NullDevice&) = delete;
    NullDevice& operator=(const NullDevice&) = delete;
    [[nodiscard]] HANDLE Get() const noexcept { return handle_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The list of handles the program inherits: the null device only, not every
// inheritable handle this process holds.
class InheritedHandles {
public:
    explicit InheritedHandles(HANDLE* handle) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
        if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            list_ = nullptr;
            return;
        }
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handle, sizeof(HANDLE), nullptr,
                                         nullptr)) {
            ::DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    ~InheritedHandles() {
        if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    [[nodiscard]] LPPROC_THREAD_ATTRIBUTE_LIST Get() const noexcept { return list_; }

private:
    std::string buffer_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

// CommandLineToArgvW splits any line: only one without a program is refused.
std::optional<std::string> CommandLineProblem(std::string_view commandLine) {
    const std::wstring line = WithoutLeadingBlanks(commandLine);
    if (line.empty() || ProgramOf(line).empty()) return kNoProgram;
    return std::nullopt;
}

struct DetachedProcess::Port {
    HANDLE process = nullptr;
};

DetachedProcess::DetachedProcess(std::string_view commandLine, const std::vector<std::string>& extra)
    : port_(std::make_unique<Port>()) {
    std::wstring line = WithoutLeadingBlanks(commandLine);
    // An empty line would be read as this program's own name.
    if (line.empty()) throw EProcessStartError(kNoProgram);
    const std::wstring program = ProgramOf(line);
    if (program.empty()) throw EProcessStartError(kNoProgram);

    // Found where CreateProcess would look; named in full, so that nothing
    // else of the line is taken for a part of its name.
    const DWORD needed = ::SearchPathW(nullptr, program.c_str(), L".exe", 0, nullptr, nullptr);
    if (needed == 0) Fail(program, ::GetLastError());
    std::wstring path(needed, L'\0');
    const DWORD length = ::SearchPathW(nullptr, program.c_str(), L".exe", needed, path.data(), nullptr);
    if (length == 0 || length >= needed) Fail(program, length == 0 ? ::GetLastError() : ERROR_FILE_NOT_FOUND);
    path.resize(length);
    // CreateProcess hands a batch file to cmd.exe, a shell, which reads the line its own way.
    if (EndsWith(path, L".bat") || EndsWith(path, L".cmd")) {
        throw EProcessStartError(Utf8FromWide(program) + ": a batch file runs only in cmd.exe; name cmd.exe /c before it");
    }

    for (const std::string& argument : extra) line += L" " + WideFromUtf8(argument);
    NullDevice null;
    if (null.Get() == INVALID_HANDLE_VALUE) Fail(L"NUL", ::GetLastError());
    HANDLE inherited = null.Get();
    InheritedHandles handles(&inherited);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null.Get();
    startup.StartupInfo.hStdOutput = null.Get();
    startup.StartupInfo.hStdError = null.Get();
    startup.lpAttributeList = handles.Get();
    DWORD flags = CREATE_NO_WINDOW | DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
    if (handles.Get() != nullptr) flags |= EXTENDED_STARTUPINFO_PRESENT;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                          &startup.StartupInfo, &started)) {
        Fail(program, ::GetLastError());
    }
    ::CloseHandle(started.hThread);
    port_->process = started.hProcess;
}

DetachedProcess::~DetachedProcess() {
    if (port_->process != nullptr) ::CloseHandle(port_->process);
}

bool DetachedProcess::Ended() noexcept {
    if (port_->process == nullptr) return true;
    if (::WaitForSingleObject(port_->process, 0) == WAIT_TIMEOUT) return false;
    ::CloseHandle(port_->process);
    port_->process = nullptr;
    return true;
}

}  // namespace tovrin::platform
