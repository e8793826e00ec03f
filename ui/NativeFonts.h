#pragma once
// What each port gives the font rules of Fonts.h: the height of a line of
// text in a font. ScreenPixelsPerInch is the port's too.
#include "ui/Fonts.h"

namespace tovrin::ui {

// The height of a line of text in the font on the screen; 0 when it cannot be measured.
[[nodiscard]] int NativeLineHeight(const FontChoice& font);

}  // namespace tovrin::ui
