#include "platform/posix/AutostartEntry.h"

#include "platform/posix/ConfigFolder.h"

namespace tovrin::platform {
namespace {

// What the Exec key's quoting rule escapes inside double quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// Whether `text` is UTF-8 in its shortest form, without surrogates: a
// desktop entry is UTF-8 throughout.
bool IsUtf8(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1Fu, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0Fu, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07u, least = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3Fu);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// The program's path as one argument of the Exec key: always quoted (which
// the rules allow for any argument), `"`, `` ` ``, `$` and `\` escaped inside
// the quotes; then each backslash doubled once more by the escapes of every
// string value. A path with "%" never comes here.
std::string ExecArgument(std::string_view path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (kEscapedInQuotes.find(c) != std::string_view::npos) quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

std::string_view TrimBlanks(std::string_view text) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::filesystem::path> AutostartFilePathFrom(const char* xdgConfigHome, const char* home) {
    const auto config = ConfigFolderFrom(xdgConfigHome, home);
    if (!config) return std::nullopt;
    return *config / "autostart" / kAutostartFileName;
}

std::optional<std::string> AutostartEntryFor(std::string_view executablePath) {
    if (executablePath.empty() || executablePath.front() != '/' || !IsUtf8(executablePath)) return std::nullopt;
    for (const char c : executablePath) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f' || c == '%') return std::nullopt;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tovrin\n"
           "Comment=Show this computer's public IP address from login on\n"
           "Exec=" + ExecArgument(executablePath) + "\n"
           "Icon=tovrin\n"
           "Terminal=false\n"
           "StartupNotify=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntryEnabled(std::string_view text) {
    if (text.size() > kMaxAutostartEntryBytes) return false;
    bool inMainGroup = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos) continue;
        const std::string_view key = TrimBlanks(line.substr(0, equals));
        const std::string_view value = TrimBlanks(line.substr(equals + 1));
        // Booleans as GLib reads them, which the desktops use.
        if (key == "Hidden" && (value == "true" || value == "1")) return false;
        if (key == "X-GNOME-Autostart-enabled" && (value == "false" || value == "0")) return false;
    }
    return true;
}

}  // namespace tovrin::platform
