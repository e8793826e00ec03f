// The user's autostart entry on Linux: where it lies, the entry Tovrin
// writes, and which entries start the program, each from a table.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/posix/AutostartEntry.h"

namespace tovrin::platform {
namespace {

// Plain strings go into the functions under test, so neither the environment nor an autostart
// folder is touched. AutostartFilePathFrom gets the values of the two variables as arguments, null
// standing for an unset one. AutostartEntryFor builds the entry's text for a program path or gives
// nothing, and AutostartEntryEnabled judges such a text. The second test passes what was built on
// to the judging function, so the writer and the reader of entries are held to the same rules.
TEST(AutostartEntryTest, LiesInTheConfigurationFolderOfTheXdgRules) {
    const struct {
        const char* xdgConfigHome;
        const char* home;
        std::optional<std::string> file;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/autostart/tovrin.desktop"},
        {nullptr, "/home/u", "/home/u/.config/autostart/tovrin.desktop"},
        {"", "/home/u", "/home/u/.config/autostart/tovrin.desktop"},
        {"relative/cfg", "/home/u", "/home/u/.config/autostart/tovrin.desktop"},  // not absolute: ignored
        {nullptr, nullptr, std::nullopt},
        {nullptr, "relative/home", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xdgConfigHome ? c.xdgConfigHome : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        const auto file = AutostartFilePathFrom(c.xdgConfigHome, c.home);
        EXPECT_EQ(file ? std::optional<std::string>(file->string()) : std::nullopt, c.file);
    }
}

// The Exec line as the file holds it: the path always quoted; `"`, `` ` ``,
// `$` and `\` escaped inside the quotes, "%" doubled, then every backslash
// doubled once more as in any string value.
TEST(AutostartEntryTest, ExecNamesTheProgramQuotedByTheDesktopEntryRules) {
    // The two escaping steps add up: a quote first becomes \" and then \\", while one backslash
    // becomes two and then four. A percent sign is only doubled, since no backslash comes into it.
    const struct {
        std::string path;
        std::optional<std::string> exec;
    } cases[] = {
        {"/usr/bin/tovrin", R"(Exec="/usr/bin/tovrin")"},
        {"/opt/My Tools/tovrin", R"(Exec="/opt/My Tools/tovrin")"},
        {R"(/tmp/say "hi"/tovrin)", R"(Exec="/tmp/say \\"hi\\"/tovrin")"},
        {"/tmp/$HOME`id`/tovrin", R"(Exec="/tmp/\\$HOME\\`id\\`/tovrin")"},
        {R"(/tmp/back\slash/tovrin)", R"(Exec="/tmp/back\\\\slash/tovrin")"},
        {"/tmp/100%/tovrin", R"(Exec="/tmp/100%%/tovrin")"},
        {"/tmp/it's;&|<>~*?#()/tovrin", R"(Exec="/tmp/it's;&|<>~*?#()/tovrin")"},
        {"/tmp/caf\xC3\xA9/tovrin", "Exec=\"/tmp/caf\xC3\xA9/tovrin\""},
        // What a desktop entry cannot name.
        {"tovrin", std::nullopt},
        {"", std::nullopt},
        {"/tmp/caf\xE9/tovrin", std::nullopt},           // Latin-1, not UTF-8
        {"/tmp/\xC0\xAF/tovrin", std::nullopt},          // an overlong "/"
        {"/tmp/\xED\xA0\x80/tovrin", std::nullopt},      // a surrogate
        {"/tmp/new\nline/tovrin", std::nullopt},
        {"/tmp/tab\there/tovrin", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto entry = AutostartEntryFor(c.path);
        // This has to stop the test on a mismatch, because both optionals are dereferenced below
        // once the entry is known to exist.
        ASSERT_EQ(entry.has_value(), c.exec.has_value());
        if (!entry) continue;
        // The line ends on both sides make this match a whole line, so an Exec line with anything
        // before or after the expected text fails.
        EXPECT_NE(entry->find("\n" + *c.exec + "\n"), std::string::npos) << *entry;
        EXPECT_EQ(entry->rfind("[Desktop Entry]\nType=Application\nName=Tovrin\n", 0), 0u) << *entry;
        EXPECT_TRUE(AutostartEntryEnabled(*entry));
    }
}

TEST(AutostartEntryTest, AnEntryStartsItsProgramUnlessSwitchedOff) {
    // head ends inside the [Desktop Entry] group, so a line appended to it belongs to that group
    // unless the row opens another one first.
    const std::string head = "[Desktop Entry]\nType=Application\nExec=tovrin\n";
    // Only "true" or "1" hides an entry, in exactly that spelling, and only in the main group.
    // Whatever is missing or not understood leaves the entry enabled, which is why even the empty
    // text counts as enabled.
    const struct {
        const char* what;
        std::string text;
        bool enabled;
    } cases[] = {
        {"the shipped entry", head + "X-GNOME-Autostart-enabled=true\n", true},
        {"hidden: counts as deleted", head + "Hidden=true\n", false},
        {"hidden, blanks round the sign", head + "Hidden = true\n", false},
        {"hidden, as a number", head + "Hidden=1\n", false},
        {"hidden, CR LF lines", "[Desktop Entry]\r\nExec=tovrin\r\nHidden=true\r\n", false},
        {"not hidden", head + "Hidden=false\n", true},
        {"not a boolean", head + "Hidden=True\n", true},
        {"switched off in GNOME", head + "X-GNOME-Autostart-enabled=false\n", false},
        {"in another group", head + "[Desktop Action Other]\nHidden=true\n", true},
        {"before any group", "Hidden=true\n" + head, true},
        {"a comment", head + "#Hidden=true\n", true},
        {"a localised key is another key", head + "Hidden[de]=true\n", true},
        {"no line end at the end", head + "Hidden=true", false},
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AutostartEntryEnabled(c.text), c.enabled);
    }
}

}  // namespace
}  // namespace tovrin::platform
