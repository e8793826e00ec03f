#pragma once
// How the tray icon looks while the address it stands for may be stale: each
// pixel gray at its own brightness, moved halfway to a light gray, with its
// transparency kept, so the icon keeps its shape and reads as switched off.
#include <cstdint>

namespace tovrin::ui {

// The light gray the dimmed icon is moved toward: washed out on dark and
// light panels alike.
inline constexpr std::uint32_t kDimmedGray = 192;

// One pixel, 0xAARRGGBB without premultiplied alpha, dimmed.
[[nodiscard]] constexpr std::uint32_t DimmedPixel(std::uint32_t argb) noexcept {
    const std::uint32_t red = (argb >> 16) & 0xFF;
    const std::uint32_t green = (argb >> 8) & 0xFF;
    const std::uint32_t blue = argb & 0xFF;
    // Brightness by the weights of ITU-R BT.601, rounded.
    const std::uint32_t brightness = (red * 299 + green * 587 + blue * 114 + 500) / 1000;
    const std::uint32_t gray = (brightness + kDimmedGray) / 2;
    return (argb & 0xFF000000u) | (gray << 16) | (gray << 8) | gray;
}

}  // namespace tovrin::ui
