// The tray menu on Qt: the icon's QMenu, a top-level widget of its own
// while it is hidden.
#include "tests/support/TrayMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "ui/qt/Latin1.h"

namespace tovrin::test {

std::vector<std::string> TrayMenuAsShown([[maybe_unused]] const ui::TTrayIcon& tray) {
    std::vector<QMenu*> menus;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget)) menus.push_back(menu);
    }
    if (menus.size() != 1) return {};
    std::vector<std::string> lines;
    for (const QAction* action : menus.front()->actions()) {
        if (action->isSeparator()) {
            lines.emplace_back("-");
            continue;
        }
        if (!action->isVisible()) continue;  // a hidden item is not shown
        std::string line = ui::ToBytes(action->text());
        if (action->isChecked()) line += " [x]";
        if (!action->isEnabled()) line += " (disabled)";
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace tovrin::test
