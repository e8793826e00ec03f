#pragma once
// What the exchange reads out of a reply head: pure functions over its text.
#include <cstdint>
#include <string_view>

#include "net/HeaderList.h"

namespace tovrin::net {

// The number after the first space of the status line, up to the next space;
// -1 when there is none or it is not a whole number.
[[nodiscard]] std::int32_t StatusCodeOf(std::string_view statusLine) noexcept;

// "Content-Length" as a whole number; -1 when missing, unreadable or negative.
[[nodiscard]] std::int32_t ContentLengthOf(const HeaderList& headers);

// The body comes in chunks when "Transfer-Encoding" names "chunked" (that case only).
[[nodiscard]] bool IsChunked(const HeaderList& headers);

// The reply asks for the connection to be closed: "Connection" or
// "Proxy-Connection" is exactly "close", in any letter case.
[[nodiscard]] bool AsksToClose(const HeaderList& headers);

// A "Content-Range" whose first or last position is not a whole number fails
// the reply with EConvertError naming the offending text.
void CheckContentRange(const HeaderList& headers);

// The size on a chunk-size line: its text up to the first space read as a
// hexadecimal number, 0 when it does not read as one.
[[nodiscard]] std::int32_t ChunkSizeOf(std::string_view line);

// The value's first word is "Basic", in any letter case.
[[nodiscard]] bool NamesBasicScheme(std::string_view challenge) noexcept;

}  // namespace tovrin::net
