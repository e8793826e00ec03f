#include "ui/Fonts.h"

#include <cmath>

#include "ui/NativeFonts.h"

namespace tovrin::ui {
namespace {

struct Face {
    std::string_view name;
    int designPixelHeight;
};

constexpr Face FaceOf(FontRole role) noexcept {
    return role == FontRole::Window ? Face{"MS Sans Serif", kWindowFontPixelHeight}
                                    : Face{"Arial", kSmallLabelFontPixelHeight};
}

}  // namespace

FontChoice FontFor(FontRole role, int pixelsPerInch) {
    const Face face = FaceOf(role);
    const double height = static_cast<double>(face.designPixelHeight) * pixelsPerInch / kDesignPixelsPerInch;
    return {face.name, static_cast<int>(std::lround(height))};
}

int TextHeightAt(int pixelsPerInch) {
    if (pixelsPerInch == kDesignPixelsPerInch) return kDesignTextHeight;
    const int design = NativeLineHeight(FontFor(FontRole::Window, kDesignPixelsPerInch));
    const int actual = NativeLineHeight(FontFor(FontRole::Window, pixelsPerInch));
    if (design <= 0 || actual <= 0) return kDesignTextHeight;
    return static_cast<int>(std::lround(static_cast<double>(kDesignTextHeight) * actual / design));
}

}  // namespace tovrin::ui
