/*
 * Reads single values out of a reply's status line and headers. The functions share no state;
 * those that cut text apart use TakeUntil, which moves a view past each separator it finds. An
 * unreadable number gives a fallback value, except in CheckContentRange, where it throws.
 */
#include "net/ReplyFields.h"

#include <string>

#include "base/TextTrim.h"
#include "base/WholeNumber.h"

namespace tovrin::net {
namespace {

// The text before the first `separator`, or all of it; `rest` keeps what follows.
std::string_view TakeUntil(std::string_view& rest, char separator) noexcept {
    const auto at = rest.find(separator);
    const std::string_view head = rest.substr(0, at);
    // Without the test for npos, at + 1 would wrap to 0 and hand the whole text back as the rest.
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    return head;
}

}  // namespace

std::int32_t StatusCodeOf(std::string_view statusLine) noexcept {
    const auto space = statusLine.find(' ');
    if (space == std::string_view::npos) return -1;
    // Trimming first keeps a second space before the code from yielding an empty word.
    std::string_view rest = Trim(statusLine.substr(space + 1));
    return WholeNumberOr(TakeUntil(rest, ' '), -1);
}

std::int32_t ContentLengthOf(const HeaderList& headers) {
    const auto value = headers.Value("Content-Length");
    if (!value) return -1;
    const std::int32_t length = WholeNumberOr(Trim(*value), -1);
    return length < 0 ? -1 : length;
}

bool IsChunked(const HeaderList& headers) {
    return headers.ValueOrEmpty("Transfer-Encoding").find("chunked") != std::string::npos;
}

bool AsksToClose(const HeaderList& headers) {
    return EqualsIgnoringCase(Trim(headers.ValueOrEmpty("Connection")), "close") ||
           EqualsIgnoringCase(Trim(headers.ValueOrEmpty("Proxy-Connection")), "close");
}

void CheckContentRange(const HeaderList& headers) {
    const std::string value = headers.ValueOrEmpty("Content-Range");
    if (value.empty()) return;
    std::string_view rest = value;
    // "bytes 0-499/1234" then yields "0" and "499"; the total after the slash is not looked at.
    TakeUntil(rest, ' ');  // the unit, "bytes"
    (void)WholeNumberOrThrow(TakeUntil(rest, '-'));
    (void)WholeNumberOrThrow(TakeUntil(rest, '/'));
}

std::int32_t ChunkSizeOf(std::string_view line) {
    std::string_view rest = line;
    // The "$" makes WholeNumberOr read hexadecimal: "1A" becomes "$1A", which is 26.
    const std::string digits = "$" + std::string(TakeUntil(rest, ' '));
    return WholeNumberOr(digits, 0);
}

bool NamesBasicScheme(std::string_view challenge) noexcept {
    std::string_view rest = Trim(challenge);
    return EqualsIgnoringCase(TakeUntil(rest, ' '), "Basic");
}

}  // namespace tovrin::net
