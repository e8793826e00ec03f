#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "ui/NativeFonts.h"
#include "ui/qt/QtFont.h"

namespace tovrin::ui {
namespace {

// Liberation Sans and Arimo share Arial's metrics; at 11 pixels they also come
// closest to the old bitmap "MS Sans Serif".
const QStringList kStandIns = {"Liberation Sans", "Arimo", "Arial", "DejaVu Sans", "Sans Serif"};

void RegisterStandIns() {
    static const bool done = [] {
        QFont::insertSubstitutions("MS Sans Serif", kStandIns);
        QFont::insertSubstitutions("Arial", kStandIns);
        return true;
    }();
    (void)done;
}

}  // namespace

int ScreenPixelsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return kDesignPixelsPerInch;
    return static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
}

QFont QtFontFor(const FontChoice& wanted) {
    RegisterStandIns();
    QFont font(QString::fromLatin1(wanted.face.data(), static_cast<qsizetype>(wanted.face.size())));
    font.setPixelSize(wanted.pixelHeight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

int NativeLineHeight(const FontChoice& font) { return QFontMetrics(QtFontFor(font)).height(); }

}  // namespace tovrin::ui
