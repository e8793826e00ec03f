#pragma once
// The faces the window was designed with, and the rule that scales its layout
// when the screen's resolution is not the 96 pixels per inch it was laid out at.
#include <string_view>

namespace tovrin::ui {

inline constexpr int kDesignPixelsPerInch = 96;
// The design height of the digit "0" in the window font.
inline constexpr int kDesignTextHeight = 13;
// The faces' pixel heights at the design resolution: the window font's
// without its internal leading, the small labels' as they are.
inline constexpr int kWindowFontPixelHeight = 11;
inline constexpr int kSmallLabelFontPixelHeight = 9;

enum class FontRole {
    Window,      // "MS Sans Serif", kWindowFontPixelHeight
    SmallLabel,  // "Arial", kSmallLabelFontPixelHeight
};

// A font as the window layer asks its port for one: `face` at `pixelHeight`,
// the height of its characters without internal leading. Where the face is
// missing the closest installed one stands in.
struct FontChoice {
    std::string_view face;
    int pixelHeight = 0;
    friend bool operator==(const FontChoice&, const FontChoice&) = default;
};

// The screen's logical resolution, rounded.
[[nodiscard]] int ScreenPixelsPerInch();

// The font of a role at a resolution.
[[nodiscard]] FontChoice FontFor(FontRole role, int pixelsPerInch);

// m of the scaling rule: the height of "0" in the window font at this
// resolution, relative to kDesignTextHeight at the design resolution, so
// that a stand-in face keeps the layout exact at 96 pixels per inch.
[[nodiscard]] int TextHeightAt(int pixelsPerInch);

// A design coordinate multiplied by m / kDesignTextHeight, rounded.
[[nodiscard]] constexpr int ScaleCoordinate(int value, int textHeight) noexcept {
    const long long scaled = static_cast<long long>(value) * textHeight;
    const long long half = kDesignTextHeight / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / kDesignTextHeight : (scaled - half) / kDesignTextHeight);
}

}  // namespace tovrin::ui
