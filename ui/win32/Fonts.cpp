#include <map>
#include <string>
#include <utility>

#include "ui/Fonts.h"
#include "ui/NativeFonts.h"
#include "ui/win32/Win32Window.h"
#include "platform/win32/ScopedHandles.h"

namespace tovrin::ui {

int ScreenPixelsPerInch() {
    const platform::ScreenDC dc;
    if (!dc) return kDesignPixelsPerInch;
    const int pixelsPerInch = GetDeviceCaps(dc.Get(), LOGPIXELSY);
    return pixelsPerInch > 0 ? pixelsPerInch : kDesignPixelsPerInch;
}

HFONT win32::FontHandleFor(const FontChoice& wanted) {
    // Created once per face and size and kept for the run: the controls hold
    // on to them, and there are only ever a few.
    static std::map<std::pair<std::string, int>, HFONT> fonts;
    auto key = std::make_pair(std::string(wanted.face), wanted.pixelHeight);
    if (const auto found = fonts.find(key); found != fonts.end()) return found->second;
    // A negative height asks for the character height without the internal leading.
    const HFONT font = CreateFontA(-wanted.pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                   key.first.c_str());
    if (font != nullptr) fonts.emplace(std::move(key), font);
    return font;
}

int NativeLineHeight(const FontChoice& font) {
    const platform::ScreenDC dc;
    if (!dc) return 0;
    const platform::SelectedObject selected(dc.Get(), win32::FontHandleFor(font));
    TEXTMETRICA metrics{};
    return GetTextMetricsA(dc.Get(), &metrics) ? static_cast<int>(metrics.tmHeight) : 0;
}

}  // namespace tovrin::ui
