/*
 * Copies the program's 8-bit text to the clipboard and reads it back, by way of Qt's strings.
 */
#include "ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "ui/qt/Latin1.h"

namespace tovrin::ui {

void CopyToClipboard(std::string_view text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(FromBytes(text), QClipboard::Clipboard);
    // On X11 the selection is what a middle click pastes.
    if (clipboard->supportsSelection()) clipboard->setText(FromBytes(text), QClipboard::Selection);
}

std::string ClipboardText() { return ToBytes(QGuiApplication::clipboard()->text(QClipboard::Clipboard)); }

}  // namespace tovrin::ui
