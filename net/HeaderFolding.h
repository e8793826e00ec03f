#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::net {

// Header lines we send stay within this many characters where a break is possible.
inline constexpr std::size_t kFoldWidth = 1024;

// Splits a header line longer than `width` onto continuation lines that begin
// with one space. Each break comes after a space, a tab or a comma outside
// double quotes; a line without such a place stays whole.
[[nodiscard]] std::vector<std::string> FoldHeaderLine(std::string_view line, std::size_t width = kFoldWidth);

}  // namespace tovrin::net
