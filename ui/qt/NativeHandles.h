#pragma once
// The handles of this port that the shared headers hand out (NativeWidget.h,
// UiTestSeam.h): Qt's widgets, only declared, so that no Qt header comes in.
class QWidget;

namespace tovrin::ui {

using NativeWidget = QWidget*;

namespace ForTesting {
// A message box as its observer gets it: the QMessageBox.
using ModalBox = QWidget&;
}  // namespace ForTesting

}  // namespace tovrin::ui
