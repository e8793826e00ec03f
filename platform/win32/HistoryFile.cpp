#include "platform/HistoryFile.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/ScopeGuard.h"
#include "platform/win32/LibraryFunction.h"
#include "platform/win32/ScopedHandles.h"

namespace tovrin::platform {
namespace {

// The program's folder in the user's local application data (a folder of the user's alone).
constexpr const wchar_t* kAppSubfolder = L"Tovrin";
constexpr const wchar_t* kLockSuffix = L".lock";

[[noreturn]] void RaiseFailure(const std::filesystem::path& file, const char* what, DWORD error) {
    std::string reason = "error " + std::to_string(error);
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<char*>(&text), 0, nullptr);
    if (length > 0 && text != nullptr) {
        reason.assign(text, length);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
            reason.pop_back();
        }
    }
    if (text != nullptr) ::LocalFree(text);
    throw EHistoryFileError("Cannot " + std::string(what) + " " + file.string() + ": " + reason);
}

// An open file handle, closed at the end.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) noexcept : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    [[nodiscard]] HANDLE Get() const noexcept { return handle_; }
    [[nodiscard]] bool Valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Shared with readers and writers alike, and with the rename that replaces it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenFile(const std::filesystem::path& file, DWORD access, DWORD disposition) {
    return ::CreateFileW(file.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void WriteAll(HANDLE handle, std::string_view bytes, const std::filesystem::path& file) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1U << 30) ? (1U << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) RaiseFailure(file, "write", ::GetLastError());
        bytes.remove_prefix(written);
    }
}

// Only a file on the disk: a device or a pipe named in its place is refused.
void RequireDiskFile(HANDLE handle, const std::filesystem::path& file, const char* what) {
    if (::GetFileType(handle) != FILE_TYPE_DISK) RaiseFailure(file, what, ERROR_INVALID_FUNCTION);
}

// Renames the open file over `target` with POSIX semantics, so that a
// program that has the history open (sharing its deletion) does not keep it
// from being replaced; false where the system has no such rename (before
// Windows 10 1607, Wine), and the rename is left to MoveFileEx.
bool RenameOver(HANDLE handle, const std::filesystem::path& target) {
    constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    constexpr DWORD kReplaceIfExists = 0x1;
    constexpr DWORD kPosixSemantics = 0x2;
    const std::wstring name = target.wstring();
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // The flags share their place with ReplaceIfExists, a DWORD in the extended form.
    const DWORD flags = kReplaceIfExists | kPosixSemantics;
    std::memcpy(buffer.data(), &flags, sizeof flags);
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, name.data(), nameBytes);
    return ::SetFileInformationByHandle(handle, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size())) != 0;
}

// Through the shell, loaded only when the history is kept.
std::optional<std::filesystem::path> LocalAppDataFolder() {
    using GetKnownFolderPath = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    using TaskMemFree = void(WINAPI*)(LPVOID);
    LoadedLibrary shell(::LoadLibraryA("shell32.dll"));
    LoadedLibrary com(::LoadLibraryA("ole32.dll"));
    GetKnownFolderPath getPath = nullptr;
    TaskMemFree memFree = nullptr;
    if (!shell || !com || !FindFunction(shell.Get(), "SHGetKnownFolderPath", getPath) ||
        !FindFunction(com.Get(), "CoTaskMemFree", memFree)) {
        return std::nullopt;
    }
    PWSTR path = nullptr;
    const HRESULT result = getPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path);
    const ScopeGuard freePath([&] { memFree(path); });
    if (FAILED(result) || path == nullptr || path[0] == L'\0') return std::nullopt;
    return std::filesystem::path(path);
}

}  // namespace

std::optional<std::filesystem::path> HistoryFilePath() {
    const auto folder = LocalAppDataFolder();
    if (!folder) return std::nullopt;
    return *folder / kAppSubfolder / kHistoryFileName;
}

void WithHistoryLocked(const std::filesystem::path& file, const std::function<void()>& work) {
    const std::filesystem::path folder = file.parent_path();
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        RaiseFailure(folder, "make the folder", ::GetLastError());
    }
    std::filesystem::path lockFile = file;
    lockFile += kLockSuffix;
    const FileHandle lock(OpenFile(lockFile, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
    if (!lock.Valid()) RaiseFailure(lockFile, "open", ::GetLastError());
    OVERLAPPED whole{};
    if (!::LockFileEx(lock.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        RaiseFailure(lockFile, "lock", ::GetLastError());
    }
    const ScopeGuard unlock([&] {
        OVERLAPPED start{};
        (void)::UnlockFileEx(lock.Get(), 0, MAXDWORD, MAXDWORD, &start);
    });
    work();
}

FileTail ReadFileTail(const std::filesystem::path& file, std::size_t maxBytes) {
    const FileHandle handle(OpenFile(file, GENERIC_READ, OPEN_EXISTING));
    if (!handle.Valid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
        RaiseFailure(file, "read", error);
    }
    RequireDiskFile(handle.Get(), file, "read");
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle.Get(), &size)) RaiseFailure(file, "read", ::GetLastError());
    FileTail tail;
    auto bytes = static_cast<std::uint64_t>(size.QuadPart);
    if (bytes > maxBytes) {
        LARGE_INTEGER start{};
        start.QuadPart = static_cast<LONGLONG>(bytes - maxBytes);
        if (!::SetFilePointerEx(handle.Get(), start, nullptr, FILE_BEGIN)) RaiseFailure(file, "read", ::GetLastError());
        bytes = maxBytes;
        tail.cut = true;
    }
    tail.bytes.resize(static_cast<std::size_t>(bytes));
    std::size_t filled = 0;
    while (filled < tail.bytes.size()) {
        DWORD got = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(tail.bytes.size() - filled, 1U << 30));
        if (!::ReadFile(handle.Get(), tail.bytes.data() + filled, chunk, &got, nullptr)) {
            RaiseFailure(file, "read", ::GetLastError());
        }
        if (got == 0) break;
        filled += got;
    }
    tail.bytes.resize(filled);
    return tail;
}

void AppendSynced(const std::filesystem::path& file, std::string_view bytes) {
    const FileHandle handle(OpenFile(file, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS));
    if (!handle.Valid()) RaiseFailure(file, "append to", ::GetLastError());
    RequireDiskFile(handle.Get(), file, "append to");
    WriteAll(handle.Get(), bytes, file);
    if (!::FlushFileBuffers(handle.Get())) RaiseFailure(file, "append to", ::GetLastError());
}

void ReplaceSynced(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path temporary = file;
    temporary += L".new";
    {
        const FileHandle handle(OpenFile(temporary, GENERIC_WRITE | DELETE, CREATE_ALWAYS));
        if (!handle.Valid()) RaiseFailure(temporary, "rewrite", ::GetLastError());
        // Removed when the writing fails; renamed away when it does not.
        ScopeGuard removeTemporary([&] { (void)::DeleteFileW(temporary.c_str()); });
        WriteAll(handle.Get(), bytes, temporary);
        if (!::FlushFileBuffers(handle.Get())) RaiseFailure(temporary, "rewrite", ::GetLastError());
        removeTemporary.Dismiss();
        if (RenameOver(handle.Get(), file)) return;
    }
    if (!::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        (void)::DeleteFileW(temporary.c_str());
        RaiseFailure(file, "rewrite", error);
    }
}

}  // namespace tovrin::platform
