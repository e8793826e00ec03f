// Message boxes on Qt: the QMessageBox the observer is handed.
#include "tests/support/ModalBoxes.h"

#include <QMessageBox>
#include <QPointer>

#include "ui/qt/Latin1.h"

namespace tovrin::test {
namespace {

// Follows one QMessageBox through a QPointer, which Qt clears when the box is destroyed, so a box
// that has gone reads as "(gone)", not enabled and not existing.
std::string Bytes(QString text) {
    text.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    return ui::ToBytes(text);
}

}  // namespace

struct WatchedBox::Native {
    QPointer<QMessageBox> box;
};

// The cast gives null for a widget that is not a QMessageBox, which then counts as gone.
WatchedBox::WatchedBox(ui::ForTesting::ModalBox box)
    : native_(std::make_shared<Native>(Native{qobject_cast<QMessageBox*>(&box)})) {}

std::string WatchedBox::Description() const {
    if (!native_->box) return "(gone)";
    return Bytes(native_->box->windowTitle()) + "|" + Bytes(native_->box->text());
}

bool WatchedBox::Enabled() const { return native_->box && native_->box->isEnabled(); }

bool WatchedBox::Exists() const { return !native_->box.isNull(); }

}  // namespace tovrin::test
