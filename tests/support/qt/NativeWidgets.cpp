// Reading and driving Qt's widgets as a user would, through QTest's key and
// mouse events.
#include "tests/support/NativeWidgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include "ui/qt/Latin1.h"

namespace tovrin::test {
namespace {

// Finds out what kind of widget it was given by trying casts in turn, a failed cast being null,
// and reads or drives it accordingly. Text leaves as bytes through ui::ToBytes and typed keys come
// in through ui::FromBytes. The typing functions first take the focus, then place the caret or
// select with a Ctrl shortcut, and only then send the keys, which go in at that place.
QPlainTextEdit* TextBox(NativeWidget widget) { return qobject_cast<QPlainTextEdit*>(widget); }
QLineEdit* LineBox(NativeWidget widget) { return qobject_cast<QLineEdit*>(widget); }

// Keys typed one by one: '\r' is the Enter key, the rest is text.
void Type(NativeWidget box, std::string_view keys) {
    for (const char key : keys) {
        if (key == '\r') {
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            QTest::keyClicks(box, ui::FromBytes(std::string_view(&key, 1)));
        }
    }
}

}  // namespace

std::string ShownText(NativeWidget widget) {
    QString text;
    if (const auto* box = TextBox(widget)) {
        text = box->toPlainText();
        // Qt separates lines with a single '\n', so "a\nb" is returned as four characters.
        // Positions from SelectionOf count that break as one: 'b' is at 2 there but at index 3
        // here.
        text.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    } else if (const auto* line = LineBox(widget)) {
        text = line->text();
    } else if (const auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
    } else if (widget != nullptr) {
        text = widget->windowTitle();
    }
    return ui::ToBytes(text);
}

Selection SelectionOf(NativeWidget box) {
    if (const auto* text = TextBox(box)) {
        const QTextCursor cursor = text->textCursor();
        return {cursor.selectionStart(), cursor.selectionEnd()};
    }
    if (const auto* line = LineBox(box)) {
        // Without a selection QLineEdit gives -1 as its start, so the caret position serves as
        // both ends.
        if (!line->hasSelectedText()) return {line->cursorPosition(), line->cursorPosition()};
        return {line->selectionStart(), line->selectionEnd()};
    }
    return {};
}

void Select(NativeWidget box, Selection selection) {
    if (auto* text = TextBox(box)) {
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(selection.start);
        // KeepAnchor leaves the anchor at the start while the caret moves to the end; without it
        // the selection would be empty.
        cursor.setPosition(selection.end, QTextCursor::KeepAnchor);
        // textCursor() returned a copy, so the box changes only once the cursor is set back.
        text->setTextCursor(cursor);
    } else if (auto* line = LineBox(box)) {
        // QLineEdit takes a length, not an end: {2, 5} selects 3 characters from position 2.
        line->setSelection(selection.start, selection.end - selection.start);
    }
}

std::string SelectedText(NativeWidget box) {
    if (const auto* line = LineBox(box)) return ui::ToBytes(line->selectedText());
    if (const auto* text = TextBox(box)) return ui::ToBytes(text->textCursor().selectedText());
    return {};
}

NativeWidget FocusedWidget() { return QApplication::focusWidget(); }

void PressTab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

// Qt has a key of its own for Shift+Tab, so Key_Tab is not used here.
void PressShiftTab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier); }

void Click(NativeWidget widget) { QTest::mouseClick(widget, Qt::LeftButton); }

void TypeAtStart(NativeWidget box, std::string_view keys) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    Type(box, keys);
}

void TypeAtEnd(NativeWidget box, std::string_view keys) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    Type(box, keys);
}

void ReplaceAll(NativeWidget box, std::string_view keys) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // Typing replaces the selected text, but with no keys nothing would be typed and the old text
    // would stay, so Delete removes it.
    if (keys.empty()) {
        QTest::keyClick(box, Qt::Key_Delete);
    } else {
        Type(box, keys);
    }
}

}  // namespace tovrin::test
