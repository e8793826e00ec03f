#include "ui/Clipboard.h"

#include <cstring>

#include "base/Exception.h"
#include "ui/win32/Win32Window.h"
#include "platform/win32/ScopedHandles.h"

namespace tovrin::ui {
namespace {

TOVRIN_EXCEPTION_CLASS(EClipboardException, Exception);

// Another program may hold the clipboard for a moment (a clipboard viewer
// reading what was just put there): a few tries before giving up.
constexpr int kOpenTries = 10;
constexpr DWORD kOpenRetryMs = 20;

class OpenedClipboard {
public:
    OpenedClipboard() {
        for (int attempt = 0; attempt < kOpenTries; ++attempt) {
            if (OpenClipboard(win32::ApplicationWindow()) != FALSE) return;
            Sleep(kOpenRetryMs);
        }
        throw EClipboardException("Cannot open clipboard");
    }
    ~OpenedClipboard() { CloseClipboard(); }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
};

}  // namespace

// The text goes as CF_TEXT, in the ANSI code page: the program's 8-bit text
// as it is. Windows makes the Unicode forms from it for those who ask.
void CopyToClipboard(std::string_view text) {
    platform::GlobalMemory memory(text.size() + 1);
    if (!memory) throw EOutOfResources("Out of memory for the clipboard");
    {
        const platform::LockedGlobal locked(memory.Get());
        auto* bytes = static_cast<char*>(locked.Bytes());
        if (bytes == nullptr) throw EOutOfResources("Out of memory for the clipboard");
        if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
        bytes[text.size()] = '\0';
    }
    const OpenedClipboard clipboard;
    EmptyClipboard();
    if (SetClipboardData(CF_TEXT, memory.Get()) == nullptr) {
        throw EClipboardException("Cannot put the text on the clipboard");
    }
    memory.Release();  // once set, the memory is the clipboard's
}

std::string ClipboardText() {
    const OpenedClipboard clipboard;
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data == nullptr) return {};
    const platform::LockedGlobal locked(data);
    const auto* bytes = static_cast<const char*>(locked.Bytes());
    if (bytes == nullptr) return {};
    // The text ends at its NUL, and never beyond the memory that holds it.
    return std::string(bytes, strnlen(bytes, GlobalSize(data)));
}

}  // namespace tovrin::ui
