// The settings store on POSIX: the current user's registry kept in one file.
#include "settings/SettingsStore.h"
#include "settings/posix/RegistryDocument.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "base/ScopeGuard.h"
#include "platform/TerminationRequest.h"
#include "platform/posix/LinkedFile.h"
#include "settings/RegistryException.h"
#include "settings/RegistryText.h"
#include "settings/SettingsTestSeam.h"
#include "settings/posix/FileStamp.h"
#include "settings/posix/SettingsFile.h"

namespace tovrin::settings {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr std::size_t kReadChunk = 64 * 1024;
// How often a lock that another program holds is tried again: a save that
// waits on another's gets its turn a moment after it, at little cost.
constexpr std::chrono::milliseconds kLockRetry{10};

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    [[nodiscard]] int Get() const noexcept { return fd_; }
    [[nodiscard]] bool IsOpen() const noexcept { return fd_ >= 0; }
    // Closing can report a failed write-back; a save must hear of it.
    bool Close() noexcept {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

private:
    int fd_ = -1;
};

std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string CannotReadMessage(const fs::path& file, const std::string& why) {
    return "The settings file " + file.string() + " cannot be read: " + why;
}

std::string DamagedMessage(const fs::path& file, const RegistryParseError& error) {
    std::string message = "The settings file " + file.string() + " is damaged";
    if (error.line > 0) message += " at line " + std::to_string(error.line);
    return message + ": " + error.reason;
}

// Files read from the disk, for the tests that count them.
std::atomic<int> fileReads{0};

// A file's bytes as read, with the stamp and time that vouch for them.
struct FileRead {
    std::string bytes;
    FileStamp stamp;
    std::int64_t readAtNs = 0;
};

// The file's bytes, never more than one byte past the limit (enough for the
// parser to call it too large); nullopt when there is no file yet. Opening
// without blocking keeps a FIFO put in the file's place from hanging us.
std::optional<FileRead> ReadBounded(const fs::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.IsOpen()) {
        // No file, or a folder on the way that is no folder: nothing is stored.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw ESettingsFileUnreadable(CannotReadMessage(file, ErrorText(errno)));
    }
    ++fileReads;
    // Taken before the status: a change after it is stamped no earlier.
    const std::int64_t readAtNs = FileClockNowNs();
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) throw ESettingsFileUnreadable(CannotReadMessage(file, ErrorText(errno)));
    if (!S_ISREG(status.st_mode)) throw ESettingsFileUnreadable(CannotReadMessage(file, "it is not a regular file"));

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::clamp<off_t>(status.st_size, 0, kLargestSettingsFile)) + 1);
    std::array<char, kReadChunk> chunk{};
    while (bytes.size() <= kLargestSettingsFile) {
        const std::size_t wanted = std::min(chunk.size(), kLargestSettingsFile + 1 - bytes.size());
        const ssize_t got = ::read(fd.Get(), chunk.data(), wanted);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw ESettingsFileUnreadable(CannotReadMessage(file, ErrorText(errno)));
        }
        if (got == 0) break;
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return FileRead{std::move(bytes), StampOf(status), readAtNs};
}

// A parsed file, or the reason it could not be parsed.
using ParsedFile = std::variant<std::shared_ptr<const RegistryDocument>, RegistryParseError>;

// The file's keys at or below `top`, the only ones its reader asks for.
ParsedFile ParseFileBelow(std::string_view bytes, std::string_view top) {
    RegistryParseResult parsed = ParseRegistryFileBelow(bytes, top);
    if (auto* error = std::get_if<RegistryParseError>(&parsed)) return std::move(*error);
    return std::make_shared<const RegistryDocument>(std::get<RegistryDocument>(std::move(parsed)));
}

// The settings file as last read and parsed, kept for the whole process, so
// that a restore (a dozen values) and every refresh (ServiceHost) read and
// parse the file only when its stamp no longer vouches for it. Only the
// application's keys are kept: a file that holds many other programs' keys
// costs its parse once, not its memory for the whole run.
class KeptFile {
public:
    static KeptFile& Instance() {
        // Never destroyed: freeing a large file's keys one by one would only
        // slow the program's exit.
        static KeptFile& kept = *new KeptFile;
        return kept;
    }

    // The parse of `file`'s keys at or below `top` kept from an earlier
    // read, when its stamp `now` still vouches for it.
    [[nodiscard]] std::optional<ParsedFile> Find(const fs::path& file, std::string_view top,
                                                 const FileStamp& now) const {
        const std::lock_guard lock(mutex_);
        if (!entry_ || entry_->file != file || entry_->top != top ||
            !StampVouchesFor(now, entry_->stamp, entry_->readAtNs)) {
            return std::nullopt;
        }
        return entry_->parsed;
    }
    // Keeps the parse of `file`'s keys at or below `top` in place of
    // whatever was kept (one file, and one application's keys in it, is all
    // the program reads).
    void Keep(const fs::path& file, std::string_view top, const FileStamp& stamp, std::int64_t readAtNs,
              ParsedFile parsed) {
        const std::lock_guard lock(mutex_);
        entry_ = Entry{file, std::string(top), stamp, readAtNs, std::move(parsed)};
    }

private:
    struct Entry {
        fs::path file;
        std::string top;
        FileStamp stamp;
        std::int64_t readAtNs = 0;
        ParsedFile parsed;
    };
    mutable std::mutex mutex_;  // tests read from more than one thread
    std::optional<Entry> entry_;
};

// Best effort: without it a crash could forget a rename or a new folder, but
// some file systems cannot flush a folder, and the change itself is done.
void SyncFolder(const fs::path& folder) {
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen()) ::fsync(fd.Get());
}

// Creates the folder and those above it that are missing, each 0700 whatever
// the umask, as the XDG rules ask of configuration folders. Folders that
// exist keep their modes.
bool MakeFolders(const fs::path& folder) {
    const auto isFolder = [](const fs::path& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    };
    fs::path current;
    for (const fs::path& part : folder) {
        current /= part;
        // Asking first spares us mkdir's verdict on folders we may not write
        // in, such as /home.
        if (isFolder(current)) continue;
        if (::mkdir(current.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
        ::chmod(current.c_str(), kFolderMode);
        SyncFolder(current.parent_path());
    }
    return isFolder(folder);
}

std::string LockedMessage(const fs::path& file, const fs::path& lockFile) {
    return "The settings file " + file.string() + " is locked by another program (" + lockFile.string() +
           "); it is left as it is.";
}

// The lock, once it is free, waiting while another program holds it: no
// longer than kLockWaitLimit, nor than kLockWaitAfterTermination once the
// program is asked to end. No descriptor when the lock file cannot be opened
// or locked; ESettingsFileLocked when the wait ran out.
FileDescriptor TakeLock(const fs::path& file, const fs::path& lockFile) {
    using Clock = std::chrono::steady_clock;
    FileDescriptor fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, kFileMode));
    if (!fd.IsOpen()) return fd;
    // A strict umask must not leave a lock file that our next save cannot open.
    ::fchmod(fd.Get(), kFileMode);
    Clock::time_point deadline = Clock::now() + kLockWaitLimit;
    bool terminationSeen = false;
    for (;;) {
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return FileDescriptor();
        const Clock::time_point now = Clock::now();
        if (!terminationSeen && platform::TerminationRequest::Requested()) {
            terminationSeen = true;
            deadline = std::min(deadline, now + kLockWaitAfterTermination);
        }
        if (now >= deadline) throw ESettingsFileLocked(LockedMessage(file, lockFile));
        // A termination request wakes the wait at once, as it shortens it;
        // once seen, its descriptor (readable for good) is left out.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        pollfd termination{terminationSeen ? -1 : platform::TerminationRequest::Descriptor(), POLLIN, 0};
        (void)::poll(&termination, 1, static_cast<int>(std::min(left, kLockRetry).count()));
    }
}

[[noreturn]] void RaiseUnsafeLink(const fs::path& file, const std::string& why) {
    throw ESettingsLinkUnsafe("The settings file " + file.string() +
                              " is a symbolic link that is not written through: " + why + ".");
}

// Where a save puts the settings file: the file itself, or, when it is a
// symbolic link (a dotfile kept elsewhere), the file it leads to, so that the
// link stays a link (LinkedFile.h); ESettingsLinkUnsafe for a link within
// other users' reach. No place for a chain that is too long.
std::optional<fs::path> ReplaceTarget(const fs::path& file) {
    const platform::WriteThroughTarget target = platform::WriteThroughTargetOf(file);
    if (!target.refusal.empty()) RaiseUnsafeLink(file, target.refusal);
    return target.file;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool ReplaceFile(const fs::path& target, std::string_view bytes, const std::function<void()>& beforeReplace) {
    fs::path temporary = target;
    temporary += kTemporaryFileSuffix;
    // We hold the lock, so a temporary that is there was left by a save that
    // died midway; it has nothing we need.
    ::unlink(temporary.c_str());
    FileDescriptor fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, kFileMode));
    if (!fd.IsOpen()) return false;
    // The temporary goes unless the save gets as far as renaming it.
    platform::ScopeGuard removeOnFailure([&temporary] { ::unlink(temporary.c_str()); });
    if (::fchmod(fd.Get(), kFileMode) != 0 || !WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0 || !fd.Close()) {
        return false;
    }
    if (beforeReplace) beforeReplace();
    if (::rename(temporary.c_str(), target.c_str()) != 0) return false;
    removeOnFailure.Dismiss();
    SyncFolder(target.parent_path());
    return true;
}

}  // namespace

// The settings file, and the key that is the program's in it.
class NativeStore {
public:
    NativeStore(fs::path file, std::string applicationKey)
        : file_(std::move(file)),
          applicationPath_(std::string(kCurrentUserRoot) + '\\' + Latin1ToUtf8(applicationKey)) {}

    enum class ChangeResult {
        Saved,     // or nothing to save
        TooLarge,  // the file would grow past kLargestSettingsFile; nothing written
        Failed,    // the folder, the lock or the save failed; nothing written
    };

    // The section's key path in the file, or none when the section cannot name a key.
    [[nodiscard]] std::optional<std::string> KeyPath(std::string_view section) const;
    // The file as it is now: the kept parse while the file's stamp vouches
    // for it, or else the file read and parsed anew.
    [[nodiscard]] std::shared_ptr<const RegistryDocument> Load() const;
    // The kept parse while the file's stamp vouches for it, without reading
    // the file; none otherwise.
    [[nodiscard]] std::shared_ptr<const RegistryDocument> KeptIfCurrent() const;
    // Runs `change` on the document read anew under the lock (never a kept
    // one, which a hand edit within its time step could have left stale) and saves
    // the result when `change` says it changed anything. A damaged file, a
    // lock held too long and a link not to be written through raise.
    [[nodiscard]] ChangeResult Change(const std::function<bool(RegistryDocument&)>& change);

    std::function<void()> beforeReplace;

private:
    fs::path file_;
    // The application's key from the root, UTF-8: every section's path is
    // at or below it, and the kept parse holds only those keys.
    std::string applicationPath_;
};

std::optional<std::string> NativeStore::KeyPath(std::string_view section) const {
    std::string path = applicationPath_;
    if (!section.empty()) {
        path += '\\';
        path += Latin1ToUtf8(section);
    }
    if (!IsValidKeyPath(path)) return std::nullopt;
    return path;
}

std::shared_ptr<const RegistryDocument> NativeStore::Load() const {
    KeptFile& kept = KeptFile::Instance();
    std::optional<ParsedFile> parsed;
    struct stat status {};
    if (::stat(file_.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        parsed = kept.Find(file_, applicationPath_, StampOf(status));
    }
    if (!parsed) {
        const std::optional<FileRead> read = ReadBounded(file_);
        if (!read) return std::make_shared<const RegistryDocument>();
        parsed = ParseFileBelow(read->bytes, applicationPath_);
        kept.Keep(file_, applicationPath_, read->stamp, read->readAtNs, *parsed);
    }
    if (const auto* error = std::get_if<RegistryParseError>(&*parsed)) {
        throw ESettingsFileDamaged(DamagedMessage(file_, *error));
    }
    return std::get<std::shared_ptr<const RegistryDocument>>(*parsed);
}

std::shared_ptr<const RegistryDocument> NativeStore::KeptIfCurrent() const {
    struct stat status {};
    if (::stat(file_.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    const std::optional<ParsedFile> parsed = KeptFile::Instance().Find(file_, applicationPath_, StampOf(status));
    if (!parsed) return nullptr;
    const auto* document = std::get_if<std::shared_ptr<const RegistryDocument>>(&*parsed);
    return document == nullptr ? nullptr : *document;
}

NativeStore::ChangeResult NativeStore::Change(const std::function<bool(RegistryDocument&)>& change) {
    const fs::path folder = file_.parent_path();
    if (!folder.empty() && !MakeFolders(folder)) return ChangeResult::Failed;
    fs::path lockFile = file_;
    lockFile += kLockFileSuffix;
    const FileDescriptor lock = TakeLock(file_, lockFile);
    if (!lock.IsOpen()) return ChangeResult::Failed;

    RegistryDocument document;
    const std::optional<FileRead> read = ReadBounded(file_);
    if (read) {
        RegistryParseResult parsed = ParseRegistryFile(read->bytes);
        if (const auto* error = std::get_if<RegistryParseError>(&parsed)) {
            throw ESettingsFileDamaged(DamagedMessage(file_, *error));
        }
        document = std::get<RegistryDocument>(std::move(parsed));
    }
    if (!change(document)) {
        // Unchanged, the document is the file's as read: the next reads need not parse it again.
        if (read) {
            KeptFile::Instance().Keep(
                file_, applicationPath_, read->stamp, read->readAtNs,
                std::make_shared<const RegistryDocument>(KeysBelow(std::move(document), applicationPath_)));
        }
        return ChangeResult::Saved;
    }
    const std::string bytes = SerializeRegistryFile(document);
    // We would refuse to read a larger file, and so lose all of it.
    if (bytes.size() > kLargestSettingsFile) return ChangeResult::TooLarge;
    const std::optional<fs::path> target = ReplaceTarget(file_);
    if (!target || !ReplaceFile(*target, bytes, beforeReplace)) return ChangeResult::Failed;
    return ChangeResult::Saved;
}

SettingsStore::SettingsStore(std::string file, std::string applicationKey)
    : native_(std::make_unique<NativeStore>(std::move(file), std::move(applicationKey))) {}
SettingsStore::~SettingsStore() = default;

bool SettingsStore::OpenApplicationKey() {
    const auto path = native_->KeyPath({});
    if (!path) return false;
    if (native_->Load()->KeyExists(*path)) return true;
    return native_->Change([&](RegistryDocument& document) {
               if (document.KeyExists(*path)) return false;
               document.AddKey(*path);
               return true;
           }) == NativeStore::ChangeResult::Saved;
}

std::optional<RegistryData> SettingsStore::ReadValue(std::string_view section, std::string_view name) const {
    const auto path = native_->KeyPath(section);
    if (!path) return std::nullopt;
    const auto document = native_->Load();
    const RegistryKey* key = document->FindKey(*path);
    const RegistryValue* value = key == nullptr ? nullptr : key->FindValue(Latin1ToUtf8(name));
    if (value == nullptr) return std::nullopt;
    return value->data;
}

void SettingsStore::WriteValue(std::string_view section, std::string_view name, const RegistryData& data) {
    const auto path = native_->KeyPath(section);
    if (!path) throw ERegistryException(FailedToCreateKeyMessage(section));
    const std::string valueName = Latin1ToUtf8(name);
    if (!IsValidValueName(valueName)) throw ERegistryException(FailedToSetDataMessage(name));

    // A value the file holds already needs no save, nor the file read for one.
    if (const auto kept = native_->KeptIfCurrent()) {
        const RegistryKey* key = kept->FindKey(*path);
        const RegistryValue* value = key == nullptr ? nullptr : key->FindValue(valueName);
        if (value != nullptr && value->data == data) return;
    }

    // Until the file says otherwise the section is missing: a save that fails
    // before reading it (no folder, no lock) could not have created it.
    bool sectionWasMissing = true;
    const bool saved = native_->Change([&](RegistryDocument& document) {
                           RegistryKey* key = document.FindKey(*path);
                           sectionWasMissing = key == nullptr;
                           if (key == nullptr) key = &document.AddKey(*path);
                           return key->SetValue(valueName, data) || sectionWasMissing;
                       }) == NativeStore::ChangeResult::Saved;
    if (!saved) {
        throw ERegistryException(sectionWasMissing ? FailedToCreateKeyMessage(section) : FailedToSetDataMessage(name));
    }
}

void SettingsStore::DeleteValue(std::string_view section, std::string_view name) {
    const auto path = native_->KeyPath(section);
    const std::string valueName = Latin1ToUtf8(name);
    if (!path || !IsValidValueName(valueName)) throw ERegistryException(FailedToDeleteMessage(name));
    // Nothing to remove takes no lock and leaves the folder as it is.
    if (!ReadValue(section, name)) return;
    const bool saved = native_->Change([&](RegistryDocument& document) {
                           RegistryKey* key = document.FindKey(*path);
                           return key != nullptr && key->RemoveValue(valueName);
                       }) == NativeStore::ChangeResult::Saved;
    if (!saved) throw ERegistryException(FailedToDeleteMessage(name));
}

void SettingsStore::WriteStrings(std::string_view section, const std::vector<NamedString>& values) {
    if (values.empty()) return;
    const auto path = native_->KeyPath(section);
    if (!path) throw ERegistryException(FailedToCreateKeyMessage(section));

    // A name that cannot be one ends the batch there; the values before it are written.
    std::vector<std::pair<std::string, RegistryData>> entries;
    entries.reserve(values.size());
    for (const NamedString& value : values) {
        std::string name = Latin1ToUtf8(value.name);
        if (!IsValidValueName(name)) break;
        entries.emplace_back(std::move(name), RegistryData{RegistryType::String, Latin1ToRegistryString(value.value)});
    }

    // Values the file holds already, as at a close after which nothing
    // changed, need no save, nor the file read for one.
    if (const auto kept = native_->KeptIfCurrent()) {
        const RegistryKey* key = kept->FindKey(*path);
        const bool held = key != nullptr && std::all_of(entries.begin(), entries.end(), [key](const auto& entry) {
                              const RegistryValue* value = key->FindValue(entry.first);
                              return value != nullptr && value->data == entry.second;
                          });
        if (held) {
            // A name that cannot be one fails as after a save.
            if (entries.size() < values.size()) {
                throw ERegistryException(FailedToSetDataMessage(values[entries.size()].name));
            }
            return;
        }
    }

    // Sets one entry; returns whether the document changed, creating the section counting as a change.
    const auto apply = [&](RegistryDocument& document, std::size_t index) {
        RegistryKey* key = document.FindKey(*path);
        const bool sectionWasMissing = key == nullptr;
        if (sectionWasMissing) key = &document.AddKey(*path);
        return key->SetValue(entries[index].first, entries[index].second) || sectionWasMissing;
    };

    // The value whose write fails is the first that changes the file: the
    // writes before it changed nothing, so they cannot have failed. Until the
    // file says otherwise the section is missing, as in WriteString.
    std::optional<std::size_t> firstChange;
    bool sectionWasMissing = true;
    std::size_t failing = entries.size();  // the first value not written; values.size() when all are
    const auto applyAll = [&](RegistryDocument& document) {
        firstChange.reset();
        for (std::size_t index = 0; index < failing; ++index) {
            const bool sectionExisted = document.FindKey(*path) != nullptr;
            if (apply(document, index) && !firstChange) {
                firstChange = index;
                sectionWasMissing = !sectionExisted;
            }
        }
        return firstChange.has_value();
    };
    NativeStore::ChangeResult result = native_->Change(applyAll);

    if (result == NativeStore::ChangeResult::TooLarge) {
        // Some value would take the file past its limit: write the values
        // before the first such one, as single writes would have.
        std::optional<std::size_t> tooLarge;
        bool sectionMissingAtTooLarge = true;
        const auto applyWhatFits = [&](RegistryDocument& document) {
            firstChange.reset();
            tooLarge.reset();
            for (std::size_t index = 0; index < failing; ++index) {
                const bool sectionExisted = document.FindKey(*path) != nullptr;
                RegistryDocument trial = document;
                if (!apply(trial, index)) continue;
                if (SerializeRegistryFile(trial).size() > kLargestSettingsFile) {
                    tooLarge = index;
                    sectionMissingAtTooLarge = !sectionExisted;
                    break;
                }
                document = std::move(trial);
                if (!firstChange) {
                    firstChange = index;
                    sectionWasMissing = !sectionExisted;
                }
            }
            return firstChange.has_value();
        };
        sectionWasMissing = true;
        result = native_->Change(applyWhatFits);
        if (result == NativeStore::ChangeResult::Saved && tooLarge) {
            throw ERegistryException(sectionMissingAtTooLarge ? FailedToCreateKeyMessage(section)
                                                              : FailedToSetDataMessage(values[*tooLarge].name));
        }
    }
    if (result != NativeStore::ChangeResult::Saved) {
        const std::size_t index = firstChange.value_or(0);
        throw ERegistryException(sectionWasMissing ? FailedToCreateKeyMessage(section)
                                                   : FailedToSetDataMessage(values[index].name));
    }
    if (failing < values.size()) throw ERegistryException(FailedToSetDataMessage(values[failing].name));
}

namespace ForTesting {

bool StoreProbe::KeyExists(const SettingsStore& store, std::string_view section) {
    const auto path = store.native_->KeyPath(section);
    return path && store.native_->Load()->KeyExists(*path);
}

std::vector<std::string> StoreProbe::ValueNames(const SettingsStore& store, std::string_view section) {
    std::vector<std::string> names;
    const auto path = store.native_->KeyPath(section);
    if (!path) return names;
    const auto document = store.native_->Load();
    if (const RegistryKey* key = document->FindKey(*path)) {
        for (const RegistryValue& value : key->values) names.push_back(Utf8ToLatin1(value.name));
    }
    return names;
}

void StoreProbe::SetBeforeReplaceHook(SettingsStore& store, std::function<void()> hook) {
    store.native_->beforeReplace = std::move(hook);
}

int SettingsFileReads() noexcept { return fileReads.load(); }

}  // namespace ForTesting
}  // namespace tovrin::settings
