/*
 * Checks DimmedPixel against a table of 0xAARRGGBB pixels and the exact values they must dim to.
 */
#include "ui/DimmedIcon.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tovrin::ui {
namespace {

TEST(DimmedIconTest, EachPixelGrayAtItsBrightnessHalfwayToLightGrayWithItsAlpha) {
    const struct {
        const char* what;
        std::uint32_t pixel;
        // Alpha is kept, and each colour byte is the mean of the pixel's gray and 0xC0, rounded
        // down: white gives (255 + 192) / 2 = 223, 0xDF.
        std::uint32_t dimmed;
    } cases[] = {
        {"white", 0xFFFFFFFF, 0xFFDFDFDF},
        {"black", 0xFF000000, 0xFF606060},
        {"the icon's blue", 0xFF0000FF, 0xFF6E6E6E},
        {"the icon's navy", 0xFF000080, 0xFF676767},
        {"pure red", 0xFFFF0000, 0xFF868686},
        {"pure green", 0xFF00FF00, 0xFFABABAB},
        {"half transparent cyan", 0x8000FFFF, 0x80B9B9B9},
        {"transparent stays transparent", 0x00000000, 0x00606060},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DimmedPixel(c.pixel), c.dimmed);
    }
}

}  // namespace
}  // namespace tovrin::ui
