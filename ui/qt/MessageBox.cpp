// The message box on Qt: a QMessageBox with its own loop, the program's other
// windows disabled while it is open.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <vector>

#include "ui/MessageBox.h"
#include "ui/NativeMessageBox.h"
#include "ui/UiTestSeam.h"
#include "ui/qt/Latin1.h"

namespace tovrin::ui {
namespace {

std::function<void(ForTesting::ModalBox)> gObserver;
std::vector<QMessageBox*> gOpenBoxes;  // oldest first

// Our own texts and file names are UTF-8; texts from the network are 8-bit
// bytes. Each is shown in the reading decided for it, with CR LF as one line break.
QString DisplayText(const InertTextResult& text) {
    QString shown = text.utf8 ? QString::fromUtf8(text.text.data(), static_cast<qsizetype>(text.text.size()))
                              : FromBytes(text.text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// The screen the user works on: the active window's, else the primary one.
QScreen* WorkingScreen(const QWidget* active) {
    if (active != nullptr && active->screen() != nullptr) return active->screen();
    return QGuiApplication::primaryScreen();
}

}  // namespace

void ForTesting::SetModalBoxObserver(std::function<void(ModalBox)> observer) { gObserver = std::move(observer); }

int OpenModalBoxes() noexcept { return static_cast<int>(gOpenBoxes.size()); }

void CloseModalBoxes() {
    for (auto box = gOpenBoxes.rbegin(); box != gOpenBoxes.rend(); ++box) (*box)->done(QMessageBox::Ok);
}

TextReading NativeBoxTextReading() noexcept { return TextReading::Utf8OrLatin1; }

// Without a Qt application (a failure before it existed) the text goes to standard error.
void NativeShowModalBox(const InertTextResult& text, const InertTextResult& caption, unsigned flags) {
    if (QApplication::instance() == nullptr) {
        std::fprintf(stderr, "%.*s\n%.*s", static_cast<int>(caption.text.size()), caption.text.data(),
                     static_cast<int>(text.text.size()), text.text.data());
        return;
    }

    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    std::vector<QPointer<QWidget>> disabled;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isEnabled()) {
            window->setEnabled(false);
            disabled.emplace_back(window);
        }
    }

    QMessageBox box(QMessageBox::Critical, DisplayText(caption), DisplayText(text), QMessageBox::Ok);
    (void)flags;  // both styles are modal with one OK button and the error icon here
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    if (QScreen* screen = WorkingScreen(active)) {
        box.setScreen(screen);
        box.adjustSize();
        box.move(screen->availableGeometry().center() - box.rect().center());
    }
    QTimer::singleShot(0, &box, [&box] {
        if (gObserver) gObserver(box);
    });

    gOpenBoxes.push_back(&box);
    box.exec();
    gOpenBoxes.pop_back();

    for (const auto& window : disabled) {
        if (window) window->setEnabled(true);
    }
    if (active) active->activateWindow();
    if (focus) focus->setFocus(Qt::OtherFocusReason);
}

}  // namespace tovrin::ui
