#pragma once
// The current user's registry, kept in one file per user in the text format
// of exported registry files (see settings/posix/RegistryDocument.h). It offers what the
// form storage needs of the registry: the application key under
// HKEY_CURRENT_USER and its subkeys, the "sections", holding named values.
//
// Every call looks at the file anew, so two copies of the program see each
// other's saves; it reads and parses it again only when it has changed
// since the program last did (settings/posix/FileStamp.h). Every
// change takes an exclusive lock (flock on a lock file
// beside the settings file, which a rename cannot break), reads the file
// again, whatever was read before, changes the one value (or the values of
// a batch) and writes the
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
// constructor is not used there. Each port keeps what it needs in its own
// NativeStore; where the settings file lives is settings/posix/SettingsFile.h.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/RegistryData.h"

namespace tovrin::settings {

// One value of a batch: its name and text.
struct NamedString {
    std::string name;
    std::string value;
};

class NativeStore;  // the port's: the settings file, or the registry

namespace ForTesting {
struct StoreProbe;  // see SettingsTestSeam.h
}

class SettingsStore {
public:
    // `applicationKey` is below HKEY_CURRENT_USER, such as "Software\tovrin".
    // Nothing touches the file before the first call.
    // `file` is the settings file's path, as the system takes it.
    SettingsStore(std::string file, std::string applicationKey);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Opens the application key, creating it when it is missing, which writes
    // the file; an existing key is left alone. Returns whether the key exists
    // afterwards: failing to create it is reported by the reads and writes
    // that follow, not here. Raises only for a damaged or unreadable file,
    // a lock held too long or a link not to be written through.
    bool OpenApplicationKey();

    // The value's text; `defaultValue` when the section (a subkey of the
    // application key; the empty section is the application key itself) or
    // the value is missing. A REG_EXPAND_SZ is taken as plain text, up to the
    // first NUL like a REG_SZ. Raises "Invalid data type for '<name>'" for a
    // value of any other type, "Failed to get data for '<name>'" for string
    // data that ends in half a character. An empty name reads the key's
    // default value.
    [[nodiscard]] std::string ReadString(std::string_view section, std::string_view name,
                                         std::string_view defaultValue) const;

    // Sets REG_SZ values in order, creating the section when it is missing,
    // in one locked read-change-write of the file: one lock, one flush, one
    // rename. Raises "Failed to create key <section>" when the section is
    // missing and cannot be created (or its name cannot be one), "Failed to
    // set data for '<name>'" when a value cannot be written: a name with NUL,
    // CR or LF, a file that would grow past kLargestSettingsFile, or a failed
    // save. When a value fails, the values before it are written, it and
    // those after it are not: the outcome of writing them one by one.
    void WriteStrings(std::string_view section, const std::vector<NamedString>& values);

    // Any value as Windows holds it, for callers that need other types. On
    // Windows a value larger than kLargestSettingsFile (which the settings
    // file could not hold either) raises "Failed to get data for '<name>'".
    // A write fails as one value of WriteStrings would.
    [[nodiscard]] std::optional<RegistryData> ReadValue(std::string_view section, std::string_view name) const;
    void WriteValue(std::string_view section, std::string_view name, const RegistryData& data);
    // Removes the value, in one locked change of the file; a value (or
    // section) that is not there writes nothing. A name that cannot be one,
    // or a failed save, raises "Failed to delete '<name>'".
    void DeleteValue(std::string_view section, std::string_view name);

private:
    friend struct ForTesting::StoreProbe;

    std::unique_ptr<NativeStore> native_;
};

}  // namespace tovrin::settings
