#include "ui/BringToFront.h"

#include <QWidget>

#include "ui/Form.h"

namespace tovrin::ui {

void BringToFront(TForm& form) {
    QWidget& widget = *form.Widget();
    // A window not on the screen yet is shown the form's own way, so that a
    // first show still runs its show event.
    if (!widget.isVisible()) form.Show();
    // Out of the minimized state into the one it had before: normal or maximized.
    if (widget.isMinimized()) widget.setWindowState((widget.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    widget.raise();
    widget.activateWindow();
}

}  // namespace tovrin::ui
