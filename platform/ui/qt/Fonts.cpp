/*
 * Supplies the fonts of the window layer and the text height that controls scale their bounds by.
 * Both follow the pixels per inch passed in, so fonts and layout grow together.
 */
#include "platform/ui/Fonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace tovrin::ui {
namespace {

// Liberation Sans and Arimo share Arial's metrics; at 11 pixels they also come
// closest to the old bitmap "MS Sans Serif".
const QStringList kStandIns = {"Liberation Sans", "Arimo", "Arial", "DejaVu Sans", "Sans Serif"};

// The static local makes the registration run once, however often FontFor is called.
void RegisterStandIns() {
    static const bool done = [] {
        QFont::insertSubstitutions("MS Sans Serif", kStandIns);
        QFont::insertSubstitutions("Arial", kStandIns);
        return true;
    }();
    (void)done;
}

int DesignPixelHeight(FontRole role) {
    return role == FontRole::Window ? kWindowFontPixelHeight : kSmallLabelFontPixelHeight;
}

}  // namespace

int ScreenPixelsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return kDesignPixelsPerInch;
    return static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
}

NativeFont FontFor(FontRole role, int pixelsPerInch) {
    RegisterStandIns();
    QFont font(role == FontRole::Window ? "MS Sans Serif" : "Arial");
    const int height = DesignPixelHeight(role);
    // Sizes are set in pixels, so Qt does not apply the screen resolution a second time. Rounds to
    // nearest: 11 pixels taken from 96 to 120 per inch is 13.75, hence 14.
    font.setPixelSize(static_cast<int>(std::lround(static_cast<double>(height) * pixelsPerInch / kDesignPixelsPerInch)));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

int TextHeightAt(int pixelsPerInch) {
    if (pixelsPerInch == kDesignPixelsPerInch) return kDesignTextHeight;
    // Scales by the ratio of two measured heights, so a substitute font's own proportions cancel
    // out: a design text height of 13 with measured heights 15 and 19 gives 16.47, so 16.
    const int design = QFontMetrics(FontFor(FontRole::Window, kDesignPixelsPerInch)).height();
    const int actual = QFontMetrics(FontFor(FontRole::Window, pixelsPerInch)).height();
    if (design <= 0) return kDesignTextHeight;
    return static_cast<int>(std::lround(static_cast<double>(kDesignTextHeight) * actual / design));
}

}  // namespace tovrin::ui
