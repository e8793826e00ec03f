#include "platform/ui/Fonts.h"

#include <cmath>
#include <map>
#include <utility>

#include "platform/ui/win32/Win32Window.h"

namespace tovrin::ui {
namespace {

int DesignPixelHeight(FontRole role) {
    return role == FontRole::Window ? kWindowFontPixelHeight : kSmallLabelFontPixelHeight;
}

// The height of a line of text in `font` on the screen: what "0" measures.
int LineHeightOf(HFONT font) {
    const HDC dc = GetDC(nullptr);
    if (dc == nullptr) return 0;
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    const BOOL measured = GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return measured ? static_cast<int>(metrics.tmHeight) : 0;
}

}  // namespace

int ScreenPixelsPerInch() {
    const HDC dc = GetDC(nullptr);
    if (dc == nullptr) return kDesignPixelsPerInch;
    const int pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return pixelsPerInch > 0 ? pixelsPerInch : kDesignPixelsPerInch;
}

NativeFont FontFor(FontRole role, int pixelsPerInch) {
    // Created once per role and resolution and kept for the run: the controls
    // hold on to them, and there are only ever a few.
    static std::map<std::pair<FontRole, int>, HFONT> fonts;
    const auto key = std::make_pair(role, pixelsPerInch);
    if (const auto found = fonts.find(key); found != fonts.end()) return found->second;
    // A negative height asks for the character height without the internal leading.
    const int height = static_cast<int>(
        std::lround(static_cast<double>(DesignPixelHeight(role)) * pixelsPerInch / kDesignPixelsPerInch));
    const HFONT font = CreateFontA(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                   role == FontRole::Window ? "MS Sans Serif" : "Arial");
    if (font != nullptr) fonts.emplace(key, font);
    return font;
}

int TextHeightAt(int pixelsPerInch) {
    if (pixelsPerInch == kDesignPixelsPerInch) return kDesignTextHeight;
    const int design = LineHeightOf(FontFor(FontRole::Window, kDesignPixelsPerInch));
    const int actual = LineHeightOf(FontFor(FontRole::Window, pixelsPerInch));
    if (design <= 0 || actual <= 0) return kDesignTextHeight;
    return static_cast<int>(std::lround(static_cast<double>(kDesignTextHeight) * actual / design));
}

}  // namespace tovrin::ui
