#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStringDecoder>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <vector>

#include "platform/TerminationRequest.h"
#include "platform/ui/qt/Latin1.h"
#include "platform/ui/UiTestSeam.h"

namespace tovrin::ui {
namespace {

std::function<void(ForTesting::ModalBox)> gObserver;
std::vector<QMessageBox*> gOpenBoxes;  // oldest first

// Our own texts and file names are UTF-8; texts from the network are 8-bit
// bytes. Show whichever reading is valid, with CR LF as one line break.
QString DisplayText(std::string_view text) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString shown = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (utf8.hasError()) shown = FromBytes(text);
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

int ShowModalBox(std::string_view text, std::string_view caption, unsigned flags) {
    // Nobody is left to read a box once the program is asked to end, and a
    // box would hold the end off.
    if (platform::TerminationRequest::Requested()) return QMessageBox::Ok;
    if (QApplication::instance() == nullptr) {
        std::fprintf(stderr, "%.*s\n%.*s", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
        return QMessageBox::Ok;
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
    const int result = box.exec();
    gOpenBoxes.pop_back();

    for (const auto& window : disabled) {
        if (window) window->setEnabled(true);
    }
    if (active) active->activateWindow();
    if (focus) focus->setFocus(Qt::OtherFocusReason);
    return result;
}

}  // namespace tovrin::ui
