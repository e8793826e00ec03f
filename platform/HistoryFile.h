#pragma once
// The history file's place and the ways it is touched: under a lock that
// copies of the program running at once take in turn, appended to with its
// bytes on the disk before the call returns, read from its end up to a
// bound, and rewritten whole through a temporary file renamed over it. The
// lock is on a file of its own beside it ("history.csv.lock"), since a
// rename gives the history file a new identity.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/Exception.h"

namespace tovrin::platform {

// A history file that cannot be made, locked, read or written; the message
// names the file and the system's reason.
TOVRIN_EXCEPTION_CLASS(EHistoryFileError, Exception);

inline constexpr std::string_view kHistoryFileName = "history.csv";

// Linux: $XDG_STATE_HOME/tovrin/history.csv, or ~/.local/state/tovrin/
// history.csv when that is unset or not absolute; Windows:
// %LOCALAPPDATA%\Tovrin\history.csv. None without a home folder.
[[nodiscard]] std::optional<std::filesystem::path> HistoryFilePath();

// Runs `work` while this copy holds the lock of `file`, waiting for any other
// copy to let go first. Makes the file's folder (for the user alone) when it
// is missing. Raises EHistoryFileError, or what `work` raises.
void WithHistoryLocked(const std::filesystem::path& file, const std::function<void()>& work);

struct FileTail {
    std::string bytes;   // the last bytes of the file, at most the bound asked for
    bool cut = false;    // bytes before them were left out
};

// The end of `file` (none of it when it does not exist). Anything but a
// regular file raises.
[[nodiscard]] FileTail ReadFileTail(const std::filesystem::path& file, std::size_t maxBytes);

// Appends `bytes` at the end of `file` (made, for the user alone, when
// missing) and waits until they are on the disk.
void AppendSynced(const std::filesystem::path& file, std::string_view bytes);

// Puts `bytes` in place of `file`'s content: written to a temporary file in
// the same folder, on the disk, then renamed over it; a failure leaves the
// file as it was.
void ReplaceSynced(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tovrin::platform
