/*
 * Splits a command line in one pass over its bytes, steered by one flag for an open double quote
 * and one for an argument begun, and hands each argument over at a blank outside quotes or at the
 * line's end.
 */
#include "base/ExecLine.h"

namespace tovrin {
namespace {

[[nodiscard]] constexpr bool IsSeparator(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What a backslash inside double quotes escapes.
[[nodiscard]] constexpr bool IsQuotedEscape(char c) noexcept { return c == '"' || c == '`' || c == '$' || c == '\\'; }

}  // namespace

std::optional<std::vector<std::string>> SplitExecLine(std::string_view line) {
    std::vector<std::string> arguments;
    std::string argument;
    // An argument has begun: a quoted part makes one even when it is empty.
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\') {
                if (i + 1 == line.size()) return std::nullopt;
                if (IsQuotedEscape(line[i + 1])) {
                    // Stepping past the escaped character here keeps an escaped quote from closing
                    // the quoted part.
                    argument += line[++i];
                } else {
                    argument += c;
                }
            } else {
                argument += c;
            }
        } else if (IsSeparator(c)) {
            if (inArgument) arguments.push_back(std::move(argument));
            // A moved-from string has no promised content, so it is emptied before the next
            // argument.
            argument.clear();
            inArgument = false;
        } else if (c == '"') {
            // The argument goes on through the quotes: a"b c"d gives the one argument ab cd.
            quoted = true;
            inArgument = true;
        } else {
            argument += c;
            inArgument = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inArgument) arguments.push_back(std::move(argument));
    return arguments;
}

}  // namespace tovrin
