/*
 * Runs the settings store on real files in scratch folders and compares the exact bytes, modes,
 * inodes and exceptions that result. The tests follow a value from a store through the parse kept
 * between reads, the lock file, the temporary file beside the settings and the rename that puts it
 * in place. Most open a new store to look at the result, so that nothing is taken from the store
 * that wrote it. Hooks run just before the rename, a count of file reads and forked processes make
 * the moments in between visible. The last parts cover symbolic links and where the file is looked
 * for.
 */
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/ScopeGuard.h"
#include "platform/TerminationRequest.h"
#include "platform/TerminationTestSeam.h"
#include "settings/RegistryException.h"
#include "settings/RegistryText.h"
#include "settings/SettingsTestSeam.h"
#include "settings/posix/SettingsFile.h"
#include "settings/posix/FileStamp.h"
#include "tests/support/LockHolder.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::settings {
namespace {

namespace fs = std::filesystem;
using ForTesting::StoreProbe;
using namespace std::string_literals;
using namespace std::chrono_literals;

// The lines as the store writes them. The blank line that ends a section isn't part of the two key
// lines, so expected texts add it themselves.
constexpr std::string_view kHeaderLines = "Windows Registry Editor Version 5.00\r\n\r\n";
constexpr std::string_view kApplicationKeyLine = "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n";
constexpr std::string_view kFormKeyLine = "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n";

using test::Raised;
using test::RaisedBy;

Raised RegistryError(std::string message) { return {"ERegistryException", std::move(message)}; }

// A file that is missing or can't be opened gives an empty string, the same as an empty file;
// where the difference matters, the tests ask for the file's existence as well.
std::string BytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates and writes in place, so a file that exists keeps its inode. That is how an edit by
// hand differs here from a save, which renames a new file over the old one.
void WriteBytes(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// lstat looks at the path itself and doesn't follow a link. The mask keeps the permission bits
// with set-id and sticky bits, and drops the file type.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// A save puts a new file in the old one's place, so an inode that stays the same shows that no
// save took place, even where the bytes would be equal.
ino_t InodeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_ino;
}

// The folders config and tovrin don't exist when a test starts, so a first save has to make them.
// root_ must stay declared before file_, whose initializer uses it.
class SettingsStoreTest : public testing::Test {
protected:
    [[nodiscard]] SettingsStore Store() const { return SettingsStore(file_, "Software\\tovrin"); }
    // += appends to the file name without a separator, which gives registry.reg.tmp in the same
    // folder as the settings file.
    [[nodiscard]] fs::path Temporary() const { return fs::path(file_) += ".tmp"; }

    test::ScratchFolder root_{"settings"};
    fs::path file_ = root_ / "config" / "tovrin" / "registry.reg";
};

// A missing key, section or value is the store's contract
// (SettingsStoreContractTest); what only a file can be is here.
TEST_F(SettingsStoreTest, AnEmptyFileOrOnlyAnotherProgramsKeyGivesTheDefault) {
    const std::string other =
        std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\Software\\other\\TForm1]\r\n\"OkresE_Text\"=\"9\"\r\n";
    // An empty file counts as one without keys and not as damaged, although it lacks the header
    // that any other content needs.
    for (const std::string& file : {std::string(), other}) {
        SCOPED_TRACE(testing::PrintToString(file));
        WriteBytes(file_, file);
        const SettingsStore store = Store();
        EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", "5"), "5");
        EXPECT_EQ(store.ReadValue("TForm1", "OkresE_Text"), std::nullopt);
        EXPECT_EQ(BytesOf(file_), file);  // reading never changes anything
    }
}

TEST_F(SettingsStoreTest, OpeningCreatesTheApplicationKeyOnceAndEmpty) {
    SettingsStore store = Store();
    EXPECT_TRUE(store.OpenApplicationKey());
    // Creating the key writes the header, the key's own line and the blank line after it, and no
    // values.
    EXPECT_EQ(BytesOf(file_), std::string(kHeaderLines) + std::string(kApplicationKeyLine) + "\r\n");

    // An existing key, also one that exists through its section only, is left
    // alone: the file is not even rewritten.
    for (const std::string& existing : {BytesOf(file_), std::string(kHeaderLines) + std::string(kFormKeyLine)}) {
        // The second text has no line for the application key, just the section of a key below it.
        // That is enough for the parent to count as existing.
        WriteBytes(file_, existing);
        const ino_t before = InodeOf(file_);
        EXPECT_TRUE(Store().OpenApplicationKey());
        EXPECT_EQ(InodeOf(file_), before);
        EXPECT_EQ(BytesOf(file_), existing);
    }
}

// The second write of Flags replaces its value where it stands, between FormVersion and
// OkresE_Text, instead of adding it at the end.
TEST_F(SettingsStoreTest, SavesValuesInTheirOrderAsUtf8WithCrlf) {
    SettingsStore store = Store();
    ASSERT_TRUE(store.OpenApplicationKey());
    StoreProbe::WriteString(store, "TForm1", "FormVersion", "0");
    StoreProbe::WriteString(store, "TForm1", "Flags", "0");
    // The program's text has one byte per character: the byte E9 goes into the file as the UTF-8
    // pair C3 A9 and comes back as E9. Backslashes and quotes get a backslash before them in the
    // file, and the leading space is kept.
    StoreProbe::WriteString(store, "TForm1", "OkresE_Text", " C:\\x \"q\" \xE9");
    StoreProbe::WriteString(store, "TForm1", "Flags", "2");  // keeps its place
    StoreProbe::WriteString(store, "TForm1", "Empty", "");

    EXPECT_EQ(BytesOf(file_), std::string(kHeaderLines) + std::string(kApplicationKeyLine) + "\r\n" +
                                  std::string(kFormKeyLine) +
                                  "\"FormVersion\"=\"0\"\r\n"
                                  "\"Flags\"=\"2\"\r\n"
                                  "\"OkresE_Text\"=\" C:\\\\x \\\"q\\\" \xC3\xA9\"\r\n"
                                  "\"Empty\"=\"\"\r\n"
                                  "\r\n");
    // A second store reads the file back, so the escapes and the encoding are tested in both
    // directions.
    const SettingsStore later = Store();
    EXPECT_EQ(StoreProbe::ValueNames(later, "TForm1"),
              (std::vector<std::string>{"FormVersion", "Flags", "OkresE_Text", "Empty"}));
    EXPECT_EQ(later.ReadString("TForm1", "OkresE_Text", "5"), " C:\\x \"q\" \xE9");
    EXPECT_EQ(later.ReadString("tform1", "FLAGS", "5"), "2");  // registry names ignore case
    EXPECT_EQ(later.ReadString("TForm1", "Empty", "5"), "");
}

// Whatever the encoding it came in, the file is saved as UTF-8 without a mark and with CRLF.
// Values that weren't written, including types that aren't strings, keep their data and place; the
// comment line isn't carried over.
TEST_F(SettingsStoreTest, ReadsEveryEncodingAndRewritesAsUtf8KeepingWhatItDidNotTouch) {
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; exported by hand\r\n"
        "[HKEY_CURRENT_USER\\Software\\tovrin]\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]\r\n"
        "\"Flags\"=dword:00000002\r\n"
        "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
        "\"OkresE_Text\"=\"12\"\r\n"
        "\"Caption\"=\"Od\xC5\x9Bwie\xC5\xBC\"\r\n";
    std::string lf = text;
    // Erasing one character at the match takes the CR and leaves the LF, so that pair isn't found
    // again and the loop ends when no CRLF is left.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-16LE with mark", "\xFF\xFE"s + Utf8ToUtf16Le(text)},
        {"UTF-8 with mark", "\xEF\xBB\xBF"s + text},
        {"UTF-8 with LF", lf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(file_, c.bytes);
        SettingsStore store = Store();
        EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", "5"), "12");
        // The two letters outside the program's character set are read as question marks. The loss
        // stays in what is read: the save below must still write their original UTF-8 bytes, C5 9B
        // and C5 BC, since Caption itself wasn't changed.
        EXPECT_EQ(store.ReadString("TForm1", "Caption", ""), "Od?wie?");
        StoreProbe::WriteString(store, "TForm1", "OkresE_Text", "7");
        EXPECT_EQ(BytesOf(file_), std::string(kHeaderLines) + std::string(kApplicationKeyLine) + "\r\n" +
                                      std::string(kFormKeyLine) +
                                      "\"Flags\"=dword:00000002\r\n"
                                      "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
                                      "\"OkresE_Text\"=\"7\"\r\n"
                                      "\"Caption\"=\"Od\xC5\x9Bwie\xC5\xBC\"\r\n"
                                      "\r\n");
    }
}

TEST_F(SettingsStoreTest, ADamagedFileIsReportedWithFileAndLineAndNeverWritten) {
    const std::string valid = std::string(kHeaderLines) + std::string(kApplicationKeyLine) + "\r\n" +
                              std::string(kFormKeyLine) + "\"Flags\"=\"0\"\r\n\"OkresE_Text\"=\"5\"\r\n";
    std::string flipped = valid;
    // Two characters past the opening quote is the l of Flags. The byte FF can't occur anywhere in
    // UTF-8, so the damage belongs to that line whatever follows it.
    flipped[valid.find("\"Flags\"") + 2] = '\xFF';  // line 6 is no longer UTF-8
    const struct {
        std::string bytes;
        std::size_t line;
    } cases[] = {
        {flipped, 6},
        {valid + "\"Visible\"=\"0\r\n", 8},
        {valid + "Visible=0\r\n", 8},
        {valid + "\"NormPos\"=hex:12,3g\r\n", 8},
        {"[HKEY_CURRENT_USER\\Software\\tovrin]\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        WriteBytes(file_, c.bytes);
        SettingsStore store = Store();
        const std::string prefix =
            "The settings file " + file_.string() + " is damaged at line " + std::to_string(c.line) + ": ";
        // The value asked for is intact in most cases, yet the read fails: damage anywhere counts
        // for the whole file. The failure caught here is then the one that saving, opening the key
        // and listing names must repeat word for word.
        const Raised reading = RaisedBy([&] { (void)store.ReadString("TForm1", "OkresE_Text", "5"); });
        EXPECT_EQ(reading.className, "ESettingsFileDamaged");
        EXPECT_EQ(reading.message.substr(0, prefix.size()), prefix) << reading.message;
        EXPECT_EQ(RaisedBy([&] { StoreProbe::WriteString(store, "TForm1", "OkresE_Text", "6"); }), reading);
        EXPECT_EQ(RaisedBy([&] { store.OpenApplicationKey(); }), reading);
        EXPECT_EQ(RaisedBy([&] { (void)StoreProbe::ValueNames(store, "TForm1"); }), reading);
        EXPECT_EQ(BytesOf(file_), c.bytes);
        // The save has to fail before it writes anything aside, so no temporary file may be left
        // either.
        EXPECT_FALSE(fs::exists(Temporary()));
    }
}

TEST_F(SettingsStoreTest, AnOversizedFileIsDamagedWithoutBeingReadWhole) {
    WriteBytes(file_, "");
    constexpr off_t kOneGibibyte = off_t{1} << 30;
    // Growing an empty file with truncate leaves a hole, so the gibibyte costs no disk space,
    // while its size is far past the limit of 1048576 bytes.
    ASSERT_EQ(::truncate(file_.c_str(), kOneGibibyte), 0);
    SettingsStore store = Store();
    const Raised expected{"ESettingsFileDamaged",
                          "The settings file " + file_.string() + " is damaged: it is larger than 1048576 bytes"};
    EXPECT_EQ(RaisedBy([&] { (void)store.ReadString("TForm1", "Flags", ""); }), expected);
    EXPECT_EQ(RaisedBy([&] { StoreProbe::WriteString(store, "TForm1", "Flags", "0"); }), expected);
    EXPECT_EQ(fs::file_size(file_), static_cast<std::uintmax_t>(kOneGibibyte));
}

TEST_F(SettingsStoreTest, SomethingElseInTheFilesPlaceCannotBeReadNorWrittenOver) {
    // A FIFO and a folder can both stand under the file's name. Neither may be read as settings,
    // nor replaced by the rename of a save.
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        fs::remove_all(root_ / "config");
        fs::create_directories(file_.parent_path());
        if (fifo) {
            ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);  // opening it must not wait for a writer
        } else {
            fs::create_directory(file_);
        }
        SettingsStore store = Store();
        const Raised expected{"ESettingsFileUnreadable",
                              "The settings file " + file_.string() + " cannot be read: it is not a regular file"};
        EXPECT_EQ(RaisedBy([&] { (void)store.ReadString("TForm1", "Flags", ""); }), expected);
        EXPECT_EQ(RaisedBy([&] { StoreProbe::WriteString(store, "TForm1", "Flags", "0"); }), expected);
        // Whatever stood there must still be there after the failed save.
        EXPECT_EQ(fs::is_fifo(file_), fifo);
        EXPECT_EQ(fs::is_directory(file_), !fifo);
    }
}

TEST_F(SettingsStoreTest, AFolderThatCannotBeCreatedFailsTheSaveButNotTheRead) {
    // With a plain file called config, the folder config/tovrin can't be made, not even by root,
    // so the test doesn't depend on who runs it.
    WriteBytes(root_ / "config", "a file where the folder should be");
    SettingsStore store = Store();
    // Opening reports this failure by its result and doesn't raise it. The read after it takes the
    // file for a missing one and gives the default.
    EXPECT_FALSE(store.OpenApplicationKey());
    EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", "5"), "5");
    EXPECT_EQ(RaisedBy([&] { StoreProbe::WriteString(store, "TForm1", "OkresE_Text", "6"); }),
              RegistryError("Failed to create key TForm1"));
}

TEST_F(SettingsStoreTest, AValueThatWouldOutgrowTheFileLimitIsRefused) {
    SettingsStore store = Store();
    StoreProbe::WriteString(store, "TForm1", "Small", "1");
    const std::string before = BytesOf(file_);
    // The line of Big adds 10 bytes to the value: its name in quotes, the equals sign, two quotes
    // and CRLF. That leaves 90 for the rest, while the header with the form's key line takes 84
    // and the line of Small 13, so the file would pass the limit.
    const std::string big(kLargestSettingsFile - 100, 'x');  // too much with the lines around it
    EXPECT_EQ(RaisedBy([&] { StoreProbe::WriteString(store, "TForm1", "Big", big); }),
              RegistryError("Failed to set data for 'Big'"));
    // The same value fails with another message here, because the section Other doesn't exist yet:
    // what can't be done is then the creation of the key.
    EXPECT_EQ(RaisedBy([&] { StoreProbe::WriteString(store, "Other", "Big", big); }),
              RegistryError("Failed to create key Other"));
    EXPECT_TRUE(BytesOf(file_) == before);  // not EXPECT_EQ: a megabyte in a failure message helps nobody

    // Right up to the limit is fine, and reads back; the line is "L"="..." and CRLF.
    const std::string largest(kLargestSettingsFile - before.size() - 8, 'y');
    // One character more than fits is refused first. The write that follows must bring the file to
    // the limit exactly, so the limit itself is still allowed, for saving and for reading.
    EXPECT_EQ(RaisedBy([&] { StoreProbe::WriteString(store, "TForm1", "L", largest + "y"); }),
              RegistryError("Failed to set data for 'L'"));
    StoreProbe::WriteString(store, "TForm1", "L", largest);
    EXPECT_EQ(fs::file_size(file_), kLargestSettingsFile);
    EXPECT_TRUE(Store().ReadString("TForm1", "L", "") == largest);
}

// Waits until the file's change time lies in a step of the file clock gone
// by, so that what is read now can be vouched for by the stamp alone.
void AwaitSettled(const fs::path& file) {
    // The change time is used and not the modification time, which a program can set as it likes.
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    const std::int64_t changed = StampOf(status).changedNs;
    while (FileClockNowNs() <= changed) std::this_thread::sleep_for(1ms);
}

// Two programs' stores on one file, taking turns, each find their own keys
// and values (what one keeps of the file is its own keys only), and a save
// by one keeps the other's as they were.
TEST_F(SettingsStoreTest, StoresOfTwoProgramsInOneFileEachFindTheirOwnKeys) {
    const std::string other = "[HKEY_CURRENT_USER\\Software\\other\\TForm1]\r\n\"OkresE_Text\"=\"9\"\r\n\r\n";
    WriteBytes(file_, std::string(kHeaderLines) + other + std::string(kFormKeyLine) + "\"OkresE_Text\"=\"1\"\r\n");
    // Without this wait the first reads might fall in the clock step of the write, and the file
    // would be read anew each time instead of from what was kept.
    AwaitSettled(file_);
    SettingsStore ours = Store();
    SettingsStore theirs(file_, "Software\\other");
    // In the second round both stores have read the file already, so this is where one store's
    // kept keys could be handed to the other by mistake.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(ours.ReadString("TForm1", "OkresE_Text", "5"), "1");
        EXPECT_EQ(theirs.ReadString("TForm1", "OkresE_Text", "5"), "9");
        EXPECT_TRUE(StoreProbe::KeyExists(theirs, "TForm1"));
        EXPECT_FALSE(StoreProbe::KeyExists(theirs, "TForm2"));
    }
    StoreProbe::WriteString(ours, "TForm1", "Flags", "0");
    EXPECT_EQ(theirs.ReadString("TForm1", "OkresE_Text", "5"), "9");
    EXPECT_EQ(ours.ReadString("TForm1", "Flags", "5"), "0");
    // The other program's section keeps its place and its bytes, and the new value goes to the end
    // of our own section.
    EXPECT_EQ(BytesOf(file_), std::string(kHeaderLines) + other + std::string(kFormKeyLine) +
                                  "\"OkresE_Text\"=\"1\"\r\n\"Flags\"=\"0\"\r\n\r\n");
}

// The file is read and parsed once for a restore's many values and not again
// while it stays as it is; whatever changes it (a save here or in another
// process, an edit in place or by a rename, a removal) is seen at the next read.
TEST_F(SettingsStoreTest, TheFileIsReadAgainOnlyWhenItHasChanged) {
    const std::string one = std::string(kHeaderLines) + std::string(kFormKeyLine) + "\"OkresE_Text\"=\"1\"\r\n";
    const std::string two = std::string(kHeaderLines) + std::string(kFormKeyLine) + "\"OkresE_Text\"=\"2\"\r\n";
    const struct {
        const char* what;
        std::function<void(const fs::path& file)> change;
        // Reads are counted for the whole process and not per store. A file that is missing costs
        // none, as the last case shows.
        int reads;             // of the next reads
        std::string expected;  // the period they give
    } cases[] = {
        {"nothing", [](const fs::path&) {}, 0, "1"},
        {"a save by another store",
         [&](const fs::path&) { StoreProbe::WriteString(Store(), "TForm1", "OkresE_Text", "2"); }, 1, "2"},
        {"a save by another process",
         [&](const fs::path&) {
             // The child must leave through _exit on both ways out. Returning or letting an
             // exception through would run the rest of the test, and the removal of the scratch
             // folder, a second time in the copy.
             const pid_t child = ::fork();
             if (child == 0) {
                 try {
                     StoreProbe::WriteString(Store(), "TForm1", "OkresE_Text", "2");
                     ::_exit(0);
                 } catch (...) {
                     ::_exit(1);
                 }
             }
             // waitpid also makes sure that the save is over before the test goes on. A failed
             // ASSERT leaves this lambda alone, not the test around it.
             int status = 0;
             ASSERT_EQ(::waitpid(child, &status, 0), child);
             ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
         },
         1, "2"},
        {"an edit in place of the same size", [&](const fs::path& file) { WriteBytes(file, two); }, 1, "2"},
        {"a file of the same size renamed over it",
         [&](const fs::path& file) {
             // The new file has the same size and gets its place by the rename, so it differs in
             // its inode and times but not in length.
             WriteBytes(fs::path(file) += ".new", two);
             fs::rename(fs::path(file) += ".new", file);
         },
         1, "2"},
        {"only its times", [](const fs::path& file) { fs::last_write_time(file, fs::file_time_type::clock::now()); },
         1, "1"},
        {"removed", [](const fs::path& file) { fs::remove(file); }, 0, "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with a fresh file whose change time has settled, so neither an earlier
        // case nor a recent write can cause a read that the counts below would include.
        fs::remove_all(root_ / "config");
        WriteBytes(file_, one);
        AwaitSettled(file_);
        // A restore: the key opened, then a value after another, each through
        // a store of its own as the program's parts have them.
        const int before = ForTesting::SettingsFileReads();
        // The form's section makes the application key exist, so opening it writes nothing and the
        // stamp stays as it was.
        ASSERT_TRUE(Store().OpenApplicationKey());
        for (int i = 0; i < 10; ++i) ASSERT_EQ(Store().ReadString("TForm1", "OkresE_Text", "5"), "1");
        ASSERT_EQ(StoreProbe::ValueNames(Store(), "TForm1"), std::vector<std::string>{"OkresE_Text"});
        // Twelve calls through twelve stores cost one read, so the parse is shared between stores
        // and not kept in each.
        ASSERT_EQ(ForTesting::SettingsFileReads() - before, 1);

        c.change(file_);
        // The wait needs a file to look at, and the last case has removed it.
        if (fs::exists(file_)) AwaitSettled(file_);
        // Counted from after the change, so that what a saving store reads for its own save isn't
        // taken for a read of the three calls below.
        const int beforeNext = ForTesting::SettingsFileReads();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Store().ReadString("TForm1", "OkresE_Text", "5"), c.expected);
        EXPECT_EQ(ForTesting::SettingsFileReads() - beforeNext, c.reads);
    }
}

// A file system of its own whose times have one-second steps: ext4 made with
// 128-byte inodes, loop-mounted, as ext3 and many NFS and CIFS homes are.
// Mounting needs root and a loop device; without them the test is skipped.
class CoarseTimeFileSystem {
public:
    explicit CoarseTimeFileSystem(const test::ScratchFolder& scratch)
        : image_(scratch / "ext4.img"), mountPoint_(scratch / "mnt") {
        // Anyone but root gets an object that isn't mounted, and the test that uses it skips
        // itself.
        if (::geteuid() != 0) return;
        fs::create_directories(mountPoint_);
        const std::string quiet = " >/dev/null 2>&1";
        // The three commands are joined by &&, so the first that fails stops the rest, and
        // mounted_ becomes true once the mount itself has worked. The quotes keep a path with
        // spaces in one piece for the shell.
        mounted_ = std::system(("truncate -s 8M '" + image_.string() + "'" + quiet).c_str()) == 0 &&
                   std::system(("mkfs.ext4 -q -F -I 128 '" + image_.string() + "'" + quiet).c_str()) == 0 &&
                   std::system(("mount -o loop '" + image_.string() + "' '" + mountPoint_.string() + "'" + quiet)
                                   .c_str()) == 0;
    }
    // Unmounts what was mounted here and nothing else. It has to run while the scratch folder
    // still exists, because the image and the mount point lie in it.
    ~CoarseTimeFileSystem() {
        if (mounted_) (void)std::system(("umount '" + mountPoint_.string() + "' >/dev/null 2>&1").c_str());
    }
    // A copy would unmount the same folder a second time.
    CoarseTimeFileSystem(const CoarseTimeFileSystem&) = delete;
    CoarseTimeFileSystem& operator=(const CoarseTimeFileSystem&) = delete;

    [[nodiscard]] bool Mounted() const noexcept { return mounted_; }
    [[nodiscard]] const fs::path& Path() const noexcept { return mountPoint_; }

private:
    fs::path image_;
    fs::path mountPoint_;
    bool mounted_ = false;
};

// Two edits by hand of the same size within one second, written in place as
// editors such as nano write, look alike to the file's status there: the
// second is read all the same, and a save keeps it rather than writing back
// what was read before it.
TEST(CoarseTimeSettingsTest, TwoSameSizeEditsWithinASecondAreBothSeenAndKept) {
    const test::ScratchFolder scratch("coarse-times");
    // Declared after scratch and so destroyed before it: the file system is unmounted before its
    // folder is removed.
    const CoarseTimeFileSystem fileSystem(scratch);
    if (!fileSystem.Mounted()) GTEST_SKIP() << "cannot mount a loop file system here";
    const fs::path file = fileSystem.Path() / "tovrin" / "registry.reg";
    SettingsStore store(file.string(), "Software\\tovrin");
    const auto edit = [&](const char* period) {
        WriteBytes(file, std::string(kHeaderLines) + std::string(kFormKeyLine) + "\"OkresE_Text\"=\"" + period +
                             "\"\r\n");
    };
    edit("1");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // Proves that the mount has the coarse times this test is about. With finer ones the stamps of
    // two edits would differ, and the test would pass without showing anything.
    ASSERT_EQ(status.st_ctim.tv_nsec, 0) << "the file system keeps finer times than whole seconds";

    // An edit that happens to fall into the next second is easy to notice, so several rounds make
    // it likelier that one stays within a single second.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Early in a second, so that what follows most likely stays within it.
        while (std::chrono::system_clock::now().time_since_epoch() % 1s > 100ms) std::this_thread::sleep_for(5ms);
        edit("1");
        EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", "5"), "1");
        edit("2");
        EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", "5"), "2");
        // No read comes between this edit and the save, and the stamp may equal that of the
        // previous edit. The save has to look at the file itself; one built on the kept parse
        // would write the 2 back.
        edit("3");
        StoreProbe::WriteString(store, "TForm1", "Other", "x");
        EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", "5"), "3");
        EXPECT_NE(BytesOf(file).find("\"OkresE_Text\"=\"3\""), std::string::npos) << BytesOf(file);
    }
}

// A change within the clock step of the read before it is seen all the same.
TEST_F(SettingsStoreTest, AnEditRightAfterAReadIsSeen) {
    // There is no wait for the stamp to settle here, on purpose. The value is one digit in every
    // round, round 13 writing a 3, so the size never tells the edits apart.
    for (int round = 0; round < 20; ++round) {
        const std::string period = std::to_string(round % 10);
        WriteBytes(file_, std::string(kHeaderLines) + std::string(kFormKeyLine) + "\"OkresE_Text\"=\"" + period +
                              "\"\r\n");
        EXPECT_EQ(Store().ReadString("TForm1", "OkresE_Text", "5"), period) << "round " << round;
    }
}

// A damaged file is parsed once while it stays damaged, reported at every
// call, and read again once it is mended.
TEST_F(SettingsStoreTest, ADamagedFileIsReportedAtEveryCallFromOneRead) {
    // The closing bracket of the key line is missing, which damages the file.
    WriteBytes(file_, std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1\r\n");
    AwaitSettled(file_);
    // Each of the three calls uses a store of its own, so the failure is kept along with the parse
    // and raised again without another read.
    const int before = ForTesting::SettingsFileReads();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RaisedBy([&] { (void)Store().ReadString("TForm1", "OkresE_Text", "5"); }).className,
                  "ESettingsFileDamaged");
    }
    EXPECT_EQ(ForTesting::SettingsFileReads() - before, 1);
    WriteBytes(file_, std::string(kHeaderLines) + std::string(kFormKeyLine) + "\"OkresE_Text\"=\"7\"\r\n");
    EXPECT_EQ(Store().ReadString("TForm1", "OkresE_Text", "5"), "7");
}

// Each store saves after the other has changed the file, so a store that saved from what it knew
// earlier would drop the other's values. X and Y are overwritten by the store that didn't create
// them.
TEST_F(SettingsStoreTest, TwoStoresWritingInTurnLoseNothing) {
    SettingsStore first = Store();
    SettingsStore second = Store();
    StoreProbe::WriteString(first, "TForm1", "X", "1");
    StoreProbe::WriteString(second, "TForm1", "Y", "2");
    StoreProbe::WriteString(first, "TForm1", "Z", "3");
    StoreProbe::WriteString(second, "TForm1", "X", "4");
    StoreProbe::WriteString(first, "TForm1", "Y", "5");
    const SettingsStore later = Store();
    EXPECT_EQ(StoreProbe::ValueNames(later, "TForm1"), (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(later.ReadString("TForm1", "X", ""), "4");
    EXPECT_EQ(later.ReadString("TForm1", "Y", ""), "5");
    EXPECT_EQ(later.ReadString("TForm1", "Z", ""), "3");
}

TEST_F(SettingsStoreTest, ASaveWaitsForAnotherProcesssSaveAndKeepsItsValue) {
    SettingsStore first = Store();
    StoreProbe::WriteString(first, "TForm1", "Existing", "0");

    // The other process starts before our save takes the lock, so it does not
    // inherit our lock; it begins its save when told to through the pipe.
    int go[2];
    // The pipe is made before the fork so that both processes have it.
    ASSERT_EQ(::pipe(go), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(go[1]);
        char signal = 0;
        int code = 1;
        // Blocks until the parent writes its byte. If the parent's hook never runs, closing its
        // end makes this read return 0, since the child has closed its own writing end, and the
        // child leaves with code 1 instead of waiting for ever.
        if (::read(go[0], &signal, 1) == 1) {
            try {
                StoreProbe::WriteString(Store(), "TForm1", "Second", "2");
                code = 0;
            } catch (...) {
                code = 2;
            }
        }
        ::_exit(code);
    }
    ::close(go[0]);

    bool otherFinishedWhileWeHeldTheLock = false;
    int status = 0;
    // The hook runs inside our save, after the lock is taken and before the rename, which is the
    // time in which the other process must not get through.
    StoreProbe::SetBeforeReplaceHook(first, [&] {
        ASSERT_EQ(::write(go[1], "x", 1), 1);
        // Long enough for the other save to start and finish if the lock didn't hold it back.
        std::this_thread::sleep_for(300ms);
        // With WNOHANG waitpid returns at once: 0 while the child still runs, its id once it has
        // ended. In the second case the child is already reaped and its status stored.
        otherFinishedWhileWeHeldTheLock = ::waitpid(other, &status, WNOHANG) == other;
    });
    StoreProbe::WriteString(first, "TForm1", "First", "1");
    ::close(go[1]);
    // A child can be waited for once, so this is skipped if the hook has already collected it.
    if (!otherFinishedWhileWeHeldTheLock) {
        ASSERT_EQ(::waitpid(other, &status, 0), other);
    }

    EXPECT_FALSE(otherFinishedWhileWeHeldTheLock);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const SettingsStore later = Store();
    // First stands before Second because the other save came after ours, and Existing and First
    // are still there because it read the file after it got the lock.
    EXPECT_EQ(StoreProbe::ValueNames(later, "TForm1"), (std::vector<std::string>{"Existing", "First", "Second"}));
}

TEST_F(SettingsStoreTest, ASaveKilledBeforeItsRenameLeavesTheOldFile) {
    for (const bool fileExisted : {true, false}) {
        SCOPED_TRACE(fileExisted ? "over an existing file" : "the first save");
        fs::remove_all(root_ / "config");
        if (fileExisted) StoreProbe::WriteString(Store(), "TForm1", "OkresE_Text", "5");
        const std::string before = fileExisted ? BytesOf(file_) : "";

        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            SettingsStore store = Store();
            // SIGKILL can't be caught, so no destructor or handler of the child tidies up: the
            // files stay exactly as they are at this point of the save.
            StoreProbe::SetBeforeReplaceHook(store, [] { ::raise(SIGKILL); });
            try {
                StoreProbe::WriteString(store, "TForm1", "OkresE_Text", "9");
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(saver, &status, 0), saver);
        // Ending by the signal shows that the hook was reached; a save that ran through would
        // leave with code 3.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_TRUE(fs::exists(Temporary()));  // it died with the new content written aside

        EXPECT_EQ(fs::exists(file_), fileExisted);
        if (fileExisted) {
            EXPECT_EQ(BytesOf(file_), before);
        }
        // The temporary file left behind must not be taken for settings: the old value is read, or
        // the default if there never was a file.
        SettingsStore store = Store();
        EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", "default"), fileExisted ? "5" : "default");

        // Its lock died with it, and the next save clears away what it left.
        StoreProbe::WriteString(store, "TForm1", "OkresE_Text", "7");
        EXPECT_EQ(Store().ReadString("TForm1", "OkresE_Text", ""), "7");
        EXPECT_FALSE(fs::exists(Temporary()));
    }
}

TEST_F(SettingsStoreTest, ASaveAbandonedBeforeItsRenameRemovesItsTemporary) {
    SettingsStore store = Store();
    StoreProbe::WriteString(store, "TForm1", "OkresE_Text", "5");
    const std::string before = BytesOf(file_);
    // Unlike the kill above, an exception unwinds the save, so here its own clean-up must remove
    // the temporary file and release the lock.
    StoreProbe::SetBeforeReplaceHook(store, [] { throw std::runtime_error("stop"); });
    // The hook's exception comes out with its own type and isn't turned into one of the
    // registry's.
    EXPECT_THROW(StoreProbe::WriteString(store, "TForm1", "OkresE_Text", "9"), std::runtime_error);
    EXPECT_EQ(BytesOf(file_), before);
    EXPECT_FALSE(fs::exists(Temporary()));

    // An empty hook switches it off, so that the next save can finish.
    StoreProbe::SetBeforeReplaceHook(store, nullptr);
    StoreProbe::WriteString(store, "TForm1", "OkresE_Text", "9");  // the lock was given back
    EXPECT_EQ(store.ReadString("TForm1", "OkresE_Text", ""), "9");
}

// A batch ends where the same values written one by one would end: the same
// file afterwards, and the same failure for the same value.
TEST_F(SettingsStoreTest, ABatchEndsLikeItsValuesWrittenOneByOne) {
    // A value 1000 bytes short of the limit leaves less than that for everything else: small
    // values still fit, while the 2000 bytes of big below don't.
    const std::string nearlyFull = std::string(kHeaderLines) + std::string(kFormKeyLine) + "\"Big\"=\"" +
                                   std::string(kLargestSettingsFile - 1000, 'b') + "\"\r\n";
    const std::string withSection =
        std::string(kHeaderLines) + std::string(kFormKeyLine) + "\"A\"=\"1\"\r\n\"B\"=\"2\"\r\n";
    // A folder that isn't empty stands where the temporary file would go. The save can neither
    // open it as a file nor clear it away as an ordinary leftover.
    const auto blockTheTemporary = [](const fs::path& file) {
        fs::create_directories(fs::path(file) += ".tmp");
        fs::create_directories((fs::path(file) += ".tmp") / "blocker");
    };
    const std::string big(2000, 'x');
    const struct {
        const char* what;
        // Without a text there is no file at all, which isn't the same as an empty one: whether a
        // file exists afterwards is compared as well.
        std::optional<std::string> file;
        bool saveFails;
        const char* section;
        std::vector<NamedString> values;
    } cases[] = {
        {"a first save", std::nullopt, false, "TForm1", {{"A", "1"}, {"B", "2"}, {"C", ""}}},
        {"unchanged values among changed ones", withSection, false, "TForm1", {{"A", "1"}, {"C", "3"}, {"B", "9"}}},
        {"a name the file cannot hold", withSection, false, "TForm1", {{"A", "7"}, {"Bad\nName", "1"}, {"C", "3"}}},
        {"a value past the file limit", nearlyFull, false, "TForm1", {{"A", "1"}, {"B", big}, {"C", "3"}}},
        {"the first value past the file limit", std::string(kHeaderLines) + "[HKEY_CURRENT_USER\\Big]\r\n\"Big\"=\"" +
             std::string(kLargestSettingsFile - 1000, 'b') + "\"\r\n",
         false, "TForm1", {{"A", big}, {"B", "2"}}},
        {"a failed save after unchanged values", withSection, true, "TForm1", {{"A", "1"}, {"B", "5"}, {"C", "3"}}},
        {"a failed save of a new section", std::nullopt, true, "TForm1", {{"A", "1"}, {"B", "2"}}},
        {"a failed save with nothing to change", withSection, true, "TForm1", {{"A", "1"}, {"B", "2"}}},
        {"a section that cannot be one", withSection, false, "Bad\nSection", {{"A", "1"}}},
        {"no values", withSection, false, "TForm1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The two ways work on files in folders of their own, prepared alike, so that neither sees
        // the other's file, lock or temporary.
        const fs::path one = root_ / "one" / "registry.reg";
        const fs::path batch = root_ / "batch" / "registry.reg";
        for (const fs::path& file : {one, batch}) {
            fs::remove_all(file.parent_path());
            fs::create_directories(file.parent_path());
            if (c.file) WriteBytes(file, *c.file);
            if (c.saveFails) blockTheTemporary(file);
        }

        SettingsStore single(one, "Software\\tovrin");
        // The whole loop stands inside RaisedBy, so the first value that fails ends it, as it must
        // end the batch. What was saved before that value stays in the file.
        const Raised singly = RaisedBy([&] {
            for (const NamedString& value : c.values) {
                StoreProbe::WriteString(single, c.section, value.name, value.value);
            }
        });
        SettingsStore batched(batch, "Software\\tovrin");
        const Raised together = RaisedBy([&] { batched.WriteStrings(c.section, c.values); });

        EXPECT_EQ(together, singly);
        // BytesOf gives the same empty text for a missing and for an empty file, so existence is
        // compared separately.
        EXPECT_EQ(fs::exists(batch), fs::exists(one));
        // Some of these files are close to a megabyte, so a difference is reported without
        // printing them.
        EXPECT_TRUE(BytesOf(batch) == BytesOf(one)) << "the files differ";
    }
}

TEST_F(SettingsStoreTest, ABatchIsOneSaveHoweverManyValuesItHolds) {
    SettingsStore store = Store();
    // The key is created before the hook is set, so this save isn't counted.
    EXPECT_TRUE(store.OpenApplicationKey());
    std::vector<NamedString> values;
    for (int i = 0; i < 10; ++i) values.push_back({"Value" + std::to_string(i), std::to_string(i)});
    int saves = 0;
    // The hook runs once for each time a file is about to be put in place, which makes it a count
    // of saves.
    StoreProbe::SetBeforeReplaceHook(store, [&] { ++saves; });
    store.WriteStrings("TForm1", values);
    EXPECT_EQ(saves, 1);

    std::vector<std::string> names;
    for (const NamedString& value : values) names.push_back(value.name);
    // A batch adds its new values in the order in which they were given.
    EXPECT_EQ(StoreProbe::ValueNames(Store(), "TForm1"), names);
    EXPECT_EQ(Store().ReadString("TForm1", "Value9", ""), "9");

    // The same values again change nothing, and nothing is saved.
    store.WriteStrings("TForm1", values);
    EXPECT_EQ(saves, 1);
}

// A close saves the form's values, mostly as the file holds them already:
// while the file is as last read, such a save neither reads nor parses it
// (a large file would cost as much again), nor takes the lock.
TEST_F(SettingsStoreTest, ASaveOfWhatTheFileHoldsReadsNothing) {
    const std::vector<NamedString> values = {{"OkresE_Text", "1"}, {"Flags", "0"}};
    WriteBytes(file_, std::string(kHeaderLines) + std::string(kFormKeyLine) +
                          "\"OkresE_Text\"=\"1\"\r\n\"Flags\"=\"0\"\r\n");
    const std::string before = BytesOf(file_);
    // The read below is kept for later use if the file's change time lies before it, so the test
    // waits for that first.
    AwaitSettled(file_);
    SettingsStore store = Store();
    ASSERT_EQ(store.ReadString("TForm1", "OkresE_Text", "5"), "1");
    int saves = 0;
    StoreProbe::SetBeforeReplaceHook(store, [&] { ++saves; });
    // The lock is held by someone else during the saves below: one that asked for it would wait
    // and then fail with an exception.
    const test::LockHolder lock(fs::path(file_) += ".lock");

    const int reads = ForTesting::SettingsFileReads();
    store.WriteStrings("TForm1", values);
    StoreProbe::WriteString(store, "TForm1", "Flags", "0");
    EXPECT_EQ(ForTesting::SettingsFileReads() - reads, 0);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(BytesOf(file_), before);
}

TEST_F(SettingsStoreTest, FoldersAndFilesArePrivateWhateverTheUmask) {
    // A mask of 0 takes nothing away, so privacy must come from the modes asked for. 0277 takes
    // too much: 0600 would become 0400 and 0700 would become 0500, and then nothing could be
    // created in the folder, or the lock file opened for writing again, by an ordinary user.
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        fs::remove_all(root_ / "config");
        const mode_t previous = ::umask(mask);
        SettingsStore store = Store();
        EXPECT_TRUE(store.OpenApplicationKey());
        StoreProbe::WriteString(store, "TForm1", "Flags", "0");
        StoreProbe::WriteString(store, "TForm1", "Flags", "1");  // a second save opens the lock file again
        ::umask(previous);
        EXPECT_EQ(ModeOf(root_ / "config"), 0700u);
        EXPECT_EQ(ModeOf(file_.parent_path()), 0700u);
        EXPECT_EQ(ModeOf(file_), 0600u);
        EXPECT_EQ(ModeOf(fs::path(file_) += ".lock"), 0600u);
    }

    // A file someone opened up is made private again by the next save; the
    // folder that existed before us keeps its mode.
    fs::permissions(file_, fs::perms(0644));
    fs::permissions(file_.parent_path(), fs::perms(0755));
    StoreProbe::WriteString(Store(), "TForm1", "Flags", "2");
    // The save puts a new file in place of the old one, and the new one doesn't inherit the wider
    // mode.
    EXPECT_EQ(ModeOf(file_), 0600u);
    EXPECT_EQ(ModeOf(file_.parent_path()), 0755u);
}

TEST_F(SettingsStoreTest, ASymbolicLinkStaysOneAndItsTargetIsSaved) {
    // The link leads to another folder, so this shows where the temporary file goes as well.
    const fs::path target = root_ / "dotfiles" / "tovrin.reg";
    WriteBytes(target, std::string(kHeaderLines) + std::string(kFormKeyLine) + "\"Flags\"=\"0\"\r\n");
    fs::create_directories(file_.parent_path());
    fs::create_symlink(target, file_);

    SettingsStore store = Store();
    EXPECT_EQ(store.ReadString("TForm1", "Flags", ""), "0");
    StoreProbe::WriteString(store, "TForm1", "Flags", "1");
    // A rename onto the link's own path would have replaced the link with a plain file and left
    // the target with its old value.
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(fs::read_symlink(file_), target);
    EXPECT_EQ(Store().ReadString("TForm1", "Flags", ""), "1");
    // The name is made from the target's path, as the save does its work beside the target.
    EXPECT_FALSE(fs::exists(fs::path(target) += ".tmp"));
}

// A lock that another program holds is waited for, but not for good: the
// read or save that needs it fails once kLockWaitLimit has passed, naming
// the lock, and the file stays as it was. A termination request shortens
// the wait to kLockWaitAfterTermination, whenever it comes.
TEST_F(SettingsStoreTest, ALockHeldTooLongFailsTheChangeNamingItAndKeepsTheFile) {
    using Clock = std::chrono::steady_clock;
    const std::string keyOnly = std::string(kHeaderLines) + std::string(kApplicationKeyLine) + "\r\n";
    const std::string withValue = std::string(kHeaderLines) + std::string(kFormKeyLine) + "\"Flags\"=\"0\"\r\n\r\n";
    const struct {
        const char* what;
        std::string file;                                  // as it stands before
        std::function<void(SettingsStore&)> change;
        // Nothing here means that no request is made. 0ms is a request made before the change
        // starts, and a longer time one that comes while it waits.
        std::optional<std::chrono::milliseconds> request;  // a termination request that long into the wait
        // A request during the wait starts the shorter limit from its own moment, so 300ms into
        // the wait the total is 300ms plus kLockWaitAfterTermination.
        std::chrono::milliseconds waited;                  // how long the change waits for the lock
    } cases[] = {
        {"creating the application key", "", [](SettingsStore& s) { (void)s.OpenApplicationKey(); }, std::nullopt,
         kLockWaitLimit},
        {"a value", withValue, [](SettingsStore& s) { StoreProbe::WriteString(s, "TForm1", "Flags", "1"); },
         std::nullopt, kLockWaitLimit},
        {"a batch", keyOnly, [](SettingsStore& s) { s.WriteStrings("TForm1", {{"Flags", "1"}, {"ShowCmd", "1"}}); },
         std::nullopt, kLockWaitLimit},
        {"a value, the program asked to end before", withValue,
         [](SettingsStore& s) { StoreProbe::WriteString(s, "TForm1", "Flags", "1"); }, 0ms, kLockWaitAfterTermination},
        {"a value, the program asked to end meanwhile", withValue,
         [](SettingsStore& s) { StoreProbe::WriteString(s, "TForm1", "Flags", "1"); }, 300ms,
         300ms + kLockWaitAfterTermination},
    };
    const fs::path lockFile = fs::path(file_) += ".lock";
    platform::TerminationRequest::Install();
    // Runs on every way out of the test, a failed ASSERT included, so that later tests don't run
    // with the handling of requests installed.
    const platform::ScopeGuard uninstall([] { platform::ForTesting::TerminationProbe::Uninstall(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_ / "config");
        fs::create_directories(file_.parent_path());
        // An empty text means that the file isn't created, and it must not exist after the failed
        // change either.
        if (!c.file.empty()) WriteBytes(file_, c.file);
        const test::LockHolder holder(lockFile);
        ASSERT_TRUE(holder.Holding());

        // Clears the request of the case before, which would otherwise shorten this wait too.
        platform::ForTesting::TerminationProbe::Reset();
        // Before the requester starts its delay: the wait's lower bound counts from it.
        const Clock::time_point start = Clock::now();
        std::thread requester;
        // Comparing an optional that holds nothing with 0ms gives false, so a case without a
        // request falls through both branches.
        if (c.request == 0ms) {
            platform::TerminationRequest::Request();
        } else if (c.request) {
            // The delay is copied into the lambda, and the request comes from another thread
            // because this one is blocked in the wait for the lock.
            requester = std::thread([delay = *c.request] {
                std::this_thread::sleep_for(delay);
                platform::TerminationRequest::Request();
            });
        }
        SettingsStore store = Store();
        EXPECT_EQ(RaisedBy([&] { c.change(store); }),
                  (Raised{"ESettingsFileLocked", "The settings file " + file_.string() +
                                                     " is locked by another program (" + lockFile.string() +
                                                     "); it is left as it is."}));
        const auto waited = Clock::now() - start;
        // Joined before the reset, so that a late request can't reach the next case. A thread
        // still joinable when it is destroyed would end the whole program.
        if (requester.joinable()) requester.join();
        platform::ForTesting::TerminationProbe::Reset();
        EXPECT_GE(waited, c.waited);
        // The holder keeps the lock until the end of the case, so the change can't end by getting
        // it. The two seconds are room for a slow machine.
        EXPECT_LT(waited, c.waited + 2s) << "the wait ends at its limit, not when the lock comes free";
        EXPECT_EQ(fs::exists(file_), !c.file.empty());
        if (!c.file.empty()) {
            EXPECT_EQ(BytesOf(file_), c.file);
        }
    }
}

struct LinkCase {
    const char* what;
    // Makes `file` (in a folder of its own under `root`) a link, its target
    // and their folders; gives the file a save through the link writes, or
    // none when the link must not be written through.
    std::function<std::optional<fs::path>(const fs::path& root, const fs::path& file)> arrange;
    // Compared word for word after <root> has been replaced, so a text for a refused case must
    // contain that mark.
    std::string why;  // the end of the message when not written through; "<root>" stands for the case's folder
    bool onlyAsRoot = false;  // files of another user can only be made as root
};

// Found by the test library through the type's namespace, it prints a case by its name instead of
// as raw bytes.
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.what; }

class SettingsLinkTest : public testing::TestWithParam<LinkCase> {};

constexpr uid_t kAnotherUser = 65534;  // nobody

// A save through a symbolic link replaces the file the link leads to and
// leaves the link as it was, even when that file does not exist yet; but only
// where no other user could have placed a link on the way or turned it
// elsewhere. Otherwise the save writes nothing and says why.
TEST_P(SettingsLinkTest, ASaveFollowsOnlyLinksThatOthersCannotHaveMadeOrTurned) {
    const LinkCase& c = GetParam();
    if (c.onlyAsRoot && ::geteuid() != 0) GTEST_SKIP() << "files of another user can be made as root only";
    // mkdtemp replaces the six X in the string itself, so root must be taken from the string after
    // the call.
    std::string pattern = (fs::temp_directory_path() / "tovrin-links-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const platform::ScopeGuard remove([&root] { fs::remove_all(root); });
    fs::permissions(root, fs::perms(0700));
    const fs::path file = root / "config" / "tovrin" / "registry.reg";
    fs::create_directories(file.parent_path());
    // The mode is set outright, so that what makes a case acceptable or not comes from the case
    // and not from the umask of whoever runs the tests.
    fs::permissions(file.parent_path(), fs::perms(0700));
    const std::optional<fs::path> written = c.arrange(root, file);
    // The error code keeps a path that isn't a link from throwing; the result is then empty, which
    // the ASSERT below catches.
    const auto linkOf = [](const fs::path& path) {
        std::error_code error;
        return fs::read_symlink(path, error);
    };
    const fs::path linkBefore = linkOf(file);
    ASSERT_FALSE(linkBefore.empty()) << "the settings file is a link";
    const fs::path dotfile = root / "dotfiles" / "tovrin.reg";
    // Some refused cases have a dotfile and others don't. In the first its bytes must stay as they
    // were, in the others none may appear.
    const bool dotfileExisted = fs::exists(dotfile);
    const std::string dotfileBefore = dotfileExisted ? BytesOf(dotfile) : "";

    SettingsStore store(file, "Software\\tovrin");
    const Raised raised = RaisedBy([&] { StoreProbe::WriteString(store, "TForm1", "Flags", "1"); });
    EXPECT_EQ(linkOf(file), linkBefore) << "the link stays as it was";
    if (written) {
        // An empty Raised stands for a save that raised nothing.
        EXPECT_EQ(raised, Raised{});
        // symlink_status doesn't follow links, so the end of the chain has to be the regular file
        // itself and not one more link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(*written)));
        EXPECT_EQ(SettingsStore(*written, "Software\\tovrin").ReadString("TForm1", "Flags", ""), "1");
        EXPECT_FALSE(fs::exists(fs::path(*written) += ".tmp"));
    } else {
        std::string why = c.why;
        // The mark <root> is six characters long. If it were missing, find would give npos and
        // replace would throw.
        why.replace(why.find("<root>"), 6, root.string());
        EXPECT_EQ(raised, (Raised{"ESettingsLinkUnsafe", "The settings file " + file.string() +
                                                             " is a symbolic link that is not written through: " + why +
                                                             "."}));
        EXPECT_EQ(fs::exists(dotfile), dotfileExisted);
        if (dotfileExisted) {
            EXPECT_EQ(BytesOf(dotfile), dotfileBefore);
        }
    }
}

// A dotfile kept elsewhere, as the user keeps it.
fs::path Dotfile(const fs::path& root) {
    // The folder is made private and the file holds a Flags of 0, so a save through the link that
    // writes 1 can be told from none.
    fs::create_directories(root / "dotfiles");
    fs::permissions(root / "dotfiles", fs::perms(0700));
    WriteBytes(root / "dotfiles" / "tovrin.reg",
               std::string(kHeaderLines) + std::string(kFormKeyLine) + "\"Flags\"=\"0\"\r\n");
    return root / "dotfiles" / "tovrin.reg";
}

INSTANTIATE_TEST_SUITE_P(
    Links, SettingsLinkTest,
    testing::Values(
        LinkCase{"ToADotfile",
                 [](const fs::path& root, const fs::path& file) -> std::optional<fs::path> {
                     fs::create_symlink(Dotfile(root), file);
                     return root / "dotfiles" / "tovrin.reg";
                 },
                 ""},
        LinkCase{"RelativeToADotfile",
                 [](const fs::path& root, const fs::path& file) -> std::optional<fs::path> {
                     (void)Dotfile(root);
                     // A relative target counts from the folder of the link, config/tovrin, so two
                     // steps up lead to the case's root and not to the working folder of the test.
                     fs::create_symlink("../../dotfiles/tovrin.reg", file);
                     return root / "dotfiles" / "tovrin.reg";
                 },
                 ""},
        LinkCase{"DanglingIntoAFolderOfTheUsers",
                 [](const fs::path& root, const fs::path& file) -> std::optional<fs::path> {
                     fs::create_directories(root / "dotfiles");
                     // The target's folder exists but the target doesn't, so the save has to
                     // create the file there and must not replace the link by it.
                     fs::create_symlink(root / "dotfiles" / "tovrin.reg", file);
                     return root / "dotfiles" / "tovrin.reg";
                 },
                 ""},
        LinkCase{"ThroughASecondLink",
                 [](const fs::path& root, const fs::path& file) -> std::optional<fs::path> {
                     fs::create_directories(root / "links");
                     // Others may read and enter this folder but not write in it, so they can't
                     // have placed or turned the second link.
                     fs::permissions(root / "links", fs::perms(0755));
                     fs::create_symlink(Dotfile(root), root / "links" / "tovrin.reg");
                     fs::create_symlink(root / "links" / "tovrin.reg", file);
                     return root / "dotfiles" / "tovrin.reg";
                 },
                 ""},
        LinkCase{"InAFolderEveryoneCanWriteIn",
                 [](const fs::path& root, const fs::path& file) -> std::optional<fs::path> {
                     fs::create_symlink(Dotfile(root), file);
                     // Done last, after the link is made. Anyone able to write here could swap the
                     // link for another, so the link can't be relied on even though it is our own.
                     fs::permissions(file.parent_path(), fs::perms(0777));
                     return std::nullopt;
                 },
                 "other users can write in the folder <root>/config/tovrin"},
        LinkCase{"InAFolderEveryoneCanWriteInWithTheStickyBit",
                 [](const fs::path& root, const fs::path& file) -> std::optional<fs::path> {
                     fs::create_symlink(Dotfile(root), file);
                     // The sticky bit keeps others from removing our files, but they may still
                     // create new ones here, so the folder is refused all the same.
                     fs::permissions(file.parent_path(), fs::perms(01777));
                     return std::nullopt;
                 },
                 "other users can write in the folder <root>/config/tovrin"},
        LinkCase{"InAFolderTheGroupCanWriteIn",
                 [](const fs::path& root, const fs::path& file) -> std::optional<fs::path> {
                     fs::create_symlink(Dotfile(root), file);
                     // Write access for the group is enough for a refusal; the folder doesn't have
                     // to be open to everyone.
                     fs::permissions(file.parent_path(), fs::perms(0770));
                     return std::nullopt;
                 },
                 "other users can write in the folder <root>/config/tovrin"},
        LinkCase{"DanglingInAFolderEveryoneCanWriteIn",
                 [](const fs::path& root, const fs::path& file) -> std::optional<fs::path> {
                     // Neither the dotfile nor its folder is made here, so the check after the
                     // save shows that nothing was created through the link.
                     fs::create_symlink(root / "dotfiles" / "tovrin.reg", file);
                     fs::permissions(file.parent_path(), fs::perms(0777));
                     return std::nullopt;
                 },
                 "other users can write in the folder <root>/config/tovrin"},
        LinkCase{"ThroughASecondLinkInAFolderEveryoneCanWriteIn",
                 [](const fs::path& root, const fs::path& file) -> std::optional<fs::path> {
                     fs::create_directories(root / "shared");
                     fs::create_symlink(Dotfile(root), root / "shared" / "tovrin.reg");
                     // The folder of the settings file itself is in order. The refusal comes from
                     // the second step of the chain, so every link on the way has to be looked at,
                     // and the message names the folder at fault.
                     fs::permissions(root / "shared", fs::perms(0777));
                     fs::create_symlink(root / "shared" / "tovrin.reg", file);
                     return std::nullopt;
                 },
                 "other users can write in the folder <root>/shared"},
        LinkCase{"OfAnotherUser",
                 [](const fs::path& root, const fs::path& file) -> std::optional<fs::path> {
                     fs::create_symlink(Dotfile(root), file);
                     // lchown changes the owner of the link and not of the file it leads to, so
                     // the link alone is what belongs to someone else.
                     if (::lchown(file.c_str(), kAnotherUser, kAnotherUser) != 0) ADD_FAILURE() << "lchown";
                     return std::nullopt;
                 },
                 "the link <root>/config/tovrin/registry.reg is another user's", true},
        LinkCase{"InAFolderOfAnotherUser",
                 [](const fs::path& root, const fs::path& file) -> std::optional<fs::path> {
                     fs::create_symlink(Dotfile(root), file);
                     // With 0755 nobody but the owner can write here, so the write bits raise no
                     // objection. The owner is another user, though, and could turn the link.
                     fs::permissions(file.parent_path(), fs::perms(0755));
                     if (::chown(file.parent_path().c_str(), kAnotherUser, kAnotherUser) != 0) ADD_FAILURE() << "chown";
                     return std::nullopt;
                 },
                 "the folder <root>/config/tovrin is another user's", true}),
    [](const testing::TestParamInfo<LinkCase>& tested) { return std::string(tested.param.what); });

TEST(SettingsFilePathTest, FollowsTheXdgRules) {
    // A null pointer stands for a variable that isn't set. An empty or relative XDG_CONFIG_HOME
    // counts as unset and HOME is used instead. The name must be a single folder name: empty,
    // "..", or one with a slash gives no path.
    const struct {
        const char* xdgConfigHome;
        const char* home;
        const char* name;
        std::optional<fs::path> expected;
    } cases[] = {
        {"/x/config", "/home/u", "tovrin", fs::path("/x/config/tovrin/registry.reg")},
        {nullptr, "/home/u", "tovrin", fs::path("/home/u/.config/tovrin/registry.reg")},
        {"", "/home/u", "tovrin", fs::path("/home/u/.config/tovrin/registry.reg")},
        {"relative/config", "/home/u", "tovrin", fs::path("/home/u/.config/tovrin/registry.reg")},
        {"/x/config", nullptr, "Tovrin", fs::path("/x/config/Tovrin/registry.reg")},
        {nullptr, nullptr, "tovrin", std::nullopt},
        {nullptr, "", "tovrin", std::nullopt},
        {"/x", "/home/u", "", std::nullopt},
        {"/x", "/home/u", "..", std::nullopt},
        {"/x", "/home/u", "a/b", std::nullopt},
    };
    for (const auto& c : cases) {
        // A null pointer can't be streamed as text, so unset variables are named in words.
        SCOPED_TRACE(testing::Message() << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << " "
                                        << (c.home ? c.home : "(unset)") << " " << c.name);
        EXPECT_EQ(SettingsFilePathFrom(c.xdgConfigHome, c.home, c.name), c.expected);
    }
}

TEST(SettingsFilePathTest, ReadsTheEnvironment) {
    // Copies the text, because the pointer from getenv may no longer hold once the variable is set
    // again.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // A variable that wasn't set before is removed again and not left empty, so later tests find
    // the environment as it was.
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    const auto xdg = saved("XDG_CONFIG_HOME");
    const auto home = saved("HOME");
    ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(SettingsFilePath("tovrin"), fs::path("/x/config/tovrin/registry.reg"));
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(SettingsFilePath("tovrin"), fs::path("/home/u/.config/tovrin/registry.reg"));
    ::unsetenv("HOME");
    // With both variables gone, the path depends on the account that runs the tests, so just the
    // file name at its end is compared.
    const auto accountHome = SettingsFilePath("tovrin");  // from the account database
    ASSERT_TRUE(accountHome.has_value());
    EXPECT_EQ(accountHome->filename(), "registry.reg");
    restore("XDG_CONFIG_HOME", xdg);
    restore("HOME", home);
}

}  // namespace
}  // namespace tovrin::settings
