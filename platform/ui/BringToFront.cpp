/*
 * Restores a minimized window before showing, raising and activating it, clearing only the
 * minimized bit so that a maximized window stays maximized.
 */
#include "platform/ui/BringToFront.h"

#include <QWidget>

#include "platform/ui/Form.h"

namespace tovrin::ui {

void BringToFront(TForm& form) {
    QWidget& widget = *form.Widget();
    if (widget.isMinimized()) widget.setWindowState((widget.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    widget.show();
    widget.raise();
    widget.activateWindow();
}

}  // namespace tovrin::ui
