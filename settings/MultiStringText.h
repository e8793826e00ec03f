#pragma once
// The program's lines as REG_MULTI_SZ data: each line as a REG_SZ holds it
// (RegistryText.h), one after the other, and one more NUL after the last.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::settings {

// The data for `lines`; no line may be empty, which would end the list there.
[[nodiscard]] std::string Latin1LinesToMultiString(const std::vector<std::string>& lines);

// The lines up to the first empty one (or the end of the data), at most
// `mostLines` of them; none when the data ends in half a character.
[[nodiscard]] std::optional<std::vector<std::string>> MultiStringToLatin1Lines(std::string_view bytes,
                                                                               std::size_t mostLines);

}  // namespace tovrin::settings
