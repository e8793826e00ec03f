#pragma once
// An icon's pixels and an icon made of pixels, as 0xAARRGGBB values row by
// row from the top, for the notification area's dimmed icon and its tests.
// Not for the program's code.
#include <cstdint>
#include <vector>

#include <windows.h>

namespace tovrin::ui::win32 {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The pixels of a colour icon; where its colour bitmap carries no alpha (an
// icon of 16 or 256 colours), its mask decides: transparent where the mask
// is set, opaque elsewhere. Empty when the icon cannot be read.
[[nodiscard]] IconImage ImageOfIcon(HICON icon);

// A new icon of those pixels with their alpha, which its caller destroys; null on failure.
[[nodiscard]] HICON IconOfImage(const IconImage& image);

}  // namespace tovrin::ui::win32
