#pragma once
// The texts in which the window's placement is stored, and how they read back.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Geometry.h"
#include "ui/WindowPlacement.h"

namespace tovrin::settings {

// Words: maximal runs of characters other than blank and comma, so
// "1,2,3,4", "1 2 3 4" and "1,,2 , 3,4" read the same.
[[nodiscard]] std::vector<std::string_view> PlacementWords(std::string_view text);

// The stored form of four numbers: "%d,%d,%d,%d".
[[nodiscard]] std::string FourNumbers(int a, int b, int c, int d);

// The four numbers of a text; a word that is missing or not a whole number
// takes the fallback at its place.
[[nodiscard]] std::array<int, 4> ReadFourNumbers(std::string_view text, const std::array<int, 4>& fallbacks);

// The suffix that keeps positions per screen resolution: "(1024x768)".
[[nodiscard]] std::string ResolutionSuffix(int width, int height);

// A stored "ShowCmd" as a window state; none for numbers that name no state.
[[nodiscard]] std::optional<ui::WindowState> StateForShowCommand(std::int32_t showCmd) noexcept;

}  // namespace tovrin::settings
