#pragma once
// The current user's registry, kept in one file per user in the text format
// of exported registry files (see RegistryDocument.h). It offers what the
// form storage needs of the registry: the application key under
// HKEY_CURRENT_USER and its subkeys, the "sections", holding named values.
//
// Every call looks at the file anew, so two copies of the program see each
// other's saves; it reads and parses it again only when it has changed
// since the program last did (settings/posix/SettingsFileCache.h). Every
// change takes an exclusive lock (flock on a lock file
// beside the settings file, which a rename cannot break), reads the file
// again, changes the one value (or the values of a batch) and writes the
// whole file to a temporary beside it, flushed to disk, which then replaces
// the file by a rename. A crash at any moment leaves the old file or the new
// one, and of two copies saving at once, neither loses the other's values.
//
// Names and values cross this interface as the program's 8-bit text, taken
// as Latin-1 (see RegistryText.h).
//
// A file that cannot be parsed raises ESettingsFileDamaged from every call,
// naming the file and the line, and is never written over. A file that cannot
// be read at all (no permission, not a regular file) raises ESettingsFileUnreadable.
//
// A change waits for the lock at most kLockWaitLimit, and once the program is
// asked to end at most kLockWaitAfterTermination more; a lock held longer
// (by a copy that is stopped or hangs) fails the change with
// ESettingsFileLocked, naming the lock file, and the file stays as it was.
//
// A settings file that is a symbolic link (a dotfile kept elsewhere) stays one:
// a save replaces the file it leads to, which need not exist yet. The link is
// followed only when nobody else could have placed it or turned it elsewhere:
// every link on the way, and the folder each lies in, belongs to the user (or
// to root) and the folder is writable by nobody else, as OpenSSH asks of its
// files. Otherwise a save raises ESettingsLinkUnsafe and writes nothing.
//
// On Windows the store is the registry itself (settings/win32/): the same
// calls and messages over the registry functions, under HKEY_CURRENT_USER,
// with no file, no lock and no size limit of its own; the file given to the
// constructor is not used there.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/RegistryDocument.h"

namespace tovrin::settings {

#ifndef _WIN32
inline constexpr std::string_view kSettingsFileName = "registry.reg";
// Beside the settings file: the lock, and the temporary of a save in progress.
inline constexpr std::string_view kLockFileSuffix = ".lock";
inline constexpr std::string_view kTemporaryFileSuffix = ".tmp";
// A save holds the lock for a read, a write and a flush: milliseconds, a
// second on a slow disk. Held longer, it is held by a copy that has stopped or
// hangs, and waiting on would freeze the window for good.
inline constexpr std::chrono::milliseconds kLockWaitLimit{3000};
// At a log-off every copy saves at once, so one may still wait its turn; but
// a hung copy must not hold the end off.
inline constexpr std::chrono::milliseconds kLockWaitAfterTermination{400};

// Where a program of that name keeps the user's settings:
// $XDG_CONFIG_HOME/<name>/registry.reg, or ~/.config/<name>/registry.reg when
// XDG_CONFIG_HOME is unset, empty or (as the XDG rules want) not absolute.
// Without a usable home folder, or for a name that is not a plain folder
// name, there is no such place.
[[nodiscard]] std::optional<std::filesystem::path> SettingsFilePath(std::string_view applicationName);
// The same from given values of XDG_CONFIG_HOME and HOME (either may be null).
[[nodiscard]] std::optional<std::filesystem::path> SettingsFilePathFrom(const char* xdgConfigHome, const char* home,
                                                                        std::string_view applicationName);
#endif

// One value of a batch: its name and text.
struct NamedString {
    std::string name;
    std::string value;
};

#ifndef _WIN32
class SettingsStore;
namespace ForTesting {
// See SettingsTestSeam.h.
void SetBeforeReplaceHook(SettingsStore& store, std::function<void()> hook);
}  // namespace ForTesting
#endif

class SettingsStore {
public:
    // `applicationKey` is below HKEY_CURRENT_USER, such as "Software\tovrin".
    // Nothing touches the file before the first call.
    SettingsStore(std::filesystem::path file, std::string applicationKey);

    [[nodiscard]] const std::filesystem::path& File() const noexcept { return file_; }

    // Opens the application key, creating it when it is missing, which writes
    // the file; an existing key is left alone. Returns whether the key exists
    // afterwards: failing to create it is reported by the reads and writes
    // that follow, not here. Raises only for a damaged or unreadable file,
    // a lock held too long or a link not to be written through.
    bool OpenApplicationKey();

    // Whether the section, a subkey of the application key, exists; the empty
    // section is the application key itself. So for every call below.
    [[nodiscard]] bool KeyExists(std::string_view section) const;

    // The value's text; `defaultValue` when the section or the value is
    // missing. A REG_EXPAND_SZ is taken as plain text, up to the first NUL
    // like a REG_SZ. Raises "Invalid data type for '<name>'" for a value of
    // any other type, "Failed to get data for '<name>'" for string data that
    // ends in half a character. An empty name reads the key's default value.
    [[nodiscard]] std::string ReadString(std::string_view section, std::string_view name,
                                         std::string_view defaultValue) const;

    // Sets a REG_SZ value, creating the section when it is missing. Raises
    // "Failed to create key <section>" when the section is missing and cannot
    // be created (or its name cannot be one), "Failed to set data for
    // '<name>'" when the value cannot be written: a name with NUL, CR or LF,
    // a file that would grow past kLargestSettingsFile, or a failed save.
    void WriteString(std::string_view section, std::string_view name, std::string_view value);

    // Sets REG_SZ values in order, with the outcome of WriteString called for
    // each in turn, but in one locked read-change-write of the file: one lock,
    // one flush, one rename. When a value fails, the values before it are
    // written, it and those after it are not, and it raises that value's own
    // message, as WriteString would have for it.
    void WriteStrings(std::string_view section, const std::vector<NamedString>& values);

    // Any value as Windows holds it, for callers that need other types. On
    // Windows a value larger than kLargestSettingsFile (which the settings
    // file could not hold either) raises "Failed to get data for '<name>'".
    [[nodiscard]] std::optional<RegistryData> ReadValue(std::string_view section, std::string_view name) const;
    void WriteValue(std::string_view section, std::string_view name, const RegistryData& data);

    // The section's value names in the order of the file; none when the
    // section is missing. The default value, when there is one, is "".
    [[nodiscard]] std::vector<std::string> ValueNames(std::string_view section) const;

private:
#ifdef _WIN32
    // The key's path below HKEY_CURRENT_USER as UTF-16, or none when the
    // section cannot name a key.
    [[nodiscard]] std::optional<std::wstring> KeyPath(std::string_view section) const;

    std::filesystem::path file_;
    std::string applicationKey_;  // the program's 8-bit text
#else
    friend void ForTesting::SetBeforeReplaceHook(SettingsStore& store, std::function<void()> hook);

    enum class ChangeResult {
        Saved,     // or nothing to save
        TooLarge,  // the file would grow past kLargestSettingsFile; nothing written
        Failed,    // the folder, the lock or the save failed; nothing written
    };

    [[nodiscard]] std::optional<std::string> KeyPath(std::string_view section) const;
    [[nodiscard]] std::shared_ptr<const RegistryDocument> Load() const;
    // Runs `change` on the freshly read document under the lock and saves
    // the result when `change` says it changed anything. A damaged file, a
    // lock held too long and a link not to be written through raise.
    [[nodiscard]] ChangeResult Change(const std::function<bool(RegistryDocument&)>& change);

    std::filesystem::path file_;
    std::string applicationKey_;  // UTF-8
    std::function<void()> beforeReplace_;
#endif
};

}  // namespace tovrin::settings
