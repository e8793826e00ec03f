// Feeds arbitrary text to the autostart entry's rules
// (platform/posix/AutostartEntry.h): as a file found in the autostart folder,
// whose reading must end with a yes or no and count anything too large to
// be an entry as off; and as the program's path, whose entry, when one can
// be made, must be on, keep to its fixed lines, and give the path back when
// its Exec value is read as the desktops read it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/AutostartEntry.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "autostart_entry_fuzzer: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

// The program an Exec value of one quoted argument names: the string
// value's escapes undone ("\\" for a backslash, and "\s", "\n", "\t", "\r"),
// then the quoting rule's ("\" before "\"", "`", "$" and "\"). None for any
// other form.
std::optional<std::string> ProgramOf(std::string_view exec) {
    std::string unescaped;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] != '\\') {
            unescaped += exec[i];
            continue;
        }
        if (++i == exec.size()) return std::nullopt;
        switch (exec[i]) {
            case '\\': unescaped += '\\'; break;
            case 's': unescaped += ' '; break;
            case 'n': unescaped += '\n'; break;
            case 't': unescaped += '\t'; break;
            case 'r': unescaped += '\r'; break;
            default: return std::nullopt;
        }
    }
    if (unescaped.size() < 2 || unescaped.front() != '"' || unescaped.back() != '"') return std::nullopt;
    std::string program;
    for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
        char c = unescaped[i];
        if (c == '\\') {
            c = unescaped[++i];
            if (i + 1 >= unescaped.size() || std::string_view("\"`$\\").find(c) == std::string_view::npos) {
                return std::nullopt;
            }
        } else if (std::string_view("\"`$").find(c) != std::string_view::npos) {
            return std::nullopt;  // must have been escaped
        }
        program += c;
    }
    return program;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool enabled = tovrin::platform::AutostartEntryEnabled(text);
    if (text.size() > tovrin::platform::kMaxAutostartEntryBytes) Check(!enabled, "an entry too large is on");

    const auto entry = tovrin::platform::AutostartEntryFor(text);
    if (!entry) return 0;
    Check(!text.empty() && text.front() == '/', "an entry for a path that is not absolute");
    Check(text.find('%') == std::string_view::npos, "an entry for a path with a field code's sign");
    Check(tovrin::platform::AutostartEntryEnabled(*entry), "the program's own entry is off");
    // The fixed lines, and the Exec line as the only one that varies.
    const std::string before =
        "[Desktop Entry]\nType=Application\nName=Tovrin\nComment=Show this computer's public IP address from login "
        "on\nExec=";
    const std::string after = "\nIcon=tovrin\nTerminal=false\nStartupNotify=false\nX-GNOME-Autostart-enabled=true\n";
    Check(entry->starts_with(before) && entry->ends_with(after), "the entry's fixed lines changed");
    const std::string_view exec =
        std::string_view(*entry).substr(before.size(), entry->size() - before.size() - after.size());
    Check(exec.find_first_of("\r\n") == std::string_view::npos, "the Exec value holds a line break");
    const auto program = ProgramOf(exec);
    Check(program.has_value(), "the Exec value is not one quoted argument");
    Check(*program == text, "the Exec value names another program");
    return 0;
}
