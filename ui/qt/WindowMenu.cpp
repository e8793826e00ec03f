// The window's menu on Qt: a QMenu that opens on a right click on the window
// (its labels pass the click on to it), and the same actions below the text
// boxes' own items in their context menus. An action with a key is also
// added to the window, so the key works wherever the focus is in it.
#include <QAction>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "ui/NativeWindowMenu.h"
#include "ui/qt/Latin1.h"

namespace tovrin::ui {
namespace {

[[nodiscard]] QKeySequence KeyOf(MenuKey key) {
    switch (key) {
        case MenuKey::F5: return QKeySequence(Qt::Key_F5);
        case MenuKey::None: break;
    }
    return {};
}

}  // namespace

struct NativeWindowMenu::Port {
    Port(QWidget* window, std::function<void(MenuItemId)> onChosen) : form(window), chosen(std::move(onChosen)) {}

    [[nodiscard]] QAction* Action(MenuItemId id) const { return actions.at(static_cast<std::size_t>(id)); }

    // `box`'s own context menu, as `standard` makes it, gets the window's
    // items below its own; it opens at the point requested in `origin`.
    void ExtendMenuOf(QWidget* box, QWidget* origin, std::function<QMenu*()> standard) {
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(box, &QWidget::customContextMenuRequested, &menu, [this, origin, standard](const QPoint& at) {
            QMenu* boxMenu = standard();
            boxMenu->setAttribute(Qt::WA_DeleteOnClose);
            boxMenu->addSeparator();
            boxMenu->addActions(menu.actions());
            boxMenu->popup(origin->mapToGlobal(at));
        });
    }

    // The window goes before the menu when its owner tears it down first.
    QPointer<QWidget> form;
    std::function<void(MenuItemId)> chosen;
    QMenu menu;
    std::vector<QAction*> actions;
};

NativeWindowMenu::NativeWindowMenu(NativeWidget form, std::function<void(MenuItemId)> chosen)
    : port_(std::make_unique<Port>(form, std::move(chosen))) {
    Port& port = *port_;
    form->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(form, &QWidget::customContextMenuRequested, &port.menu,
                     [&port](const QPoint& at) { port.menu.popup(port.form->mapToGlobal(at)); });
    // The text boxes keep their own menus, with the window's items after them.
    for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
        port.ExtendMenuOf(edit, edit, [edit] { return edit->createStandardContextMenu(); });
    }
    for (QPlainTextEdit* edit : form->findChildren<QPlainTextEdit*>()) {
        // The box's clicks land on its viewport, whose positions its menu request gives.
        port.ExtendMenuOf(edit, edit->viewport(), [edit] { return edit->createStandardContextMenu(); });
    }
}

NativeWindowMenu::~NativeWindowMenu() {
    if (port_->form == nullptr) return;
    for (QAction* action : port_->actions) port_->form->removeAction(action);
}

void NativeWindowMenu::AddItem(const MenuItem& item) {
    Port& port = *port_;
    QAction* action = port.menu.addAction(FromBytes(item.text));
    action->setCheckable(item.checkable);
    if (item.shortcut != MenuKey::None) {
        action->setShortcut(KeyOf(item.shortcut));
        action->setShortcutContext(Qt::WindowShortcut);
        // Held down, the key would ask again at every repeat.
        action->setAutoRepeat(false);
        if (port.form != nullptr) port.form->addAction(action);
    }
    const MenuItemId id{port.actions.size()};
    QObject::connect(action, &QAction::triggered, &port.menu, [&port, id] { port.chosen(id); });
    port.actions.push_back(action);
    if (item.separatorAfter) port.menu.addSeparator();
}

void NativeWindowMenu::SetItemEnabled(MenuItemId id, bool enabled) { port_->Action(id)->setEnabled(enabled); }
void NativeWindowMenu::SetItemChecked(MenuItemId id, bool checked) { port_->Action(id)->setChecked(checked); }
void NativeWindowMenu::SetItemVisible(MenuItemId id, bool visible) { port_->Action(id)->setVisible(visible); }

std::string NativeWindowMenu::ItemText(MenuItemId id) const { return ToBytes(port_->Action(id)->text()); }
bool NativeWindowMenu::ItemEnabled(MenuItemId id) const { return port_->Action(id)->isEnabled(); }
bool NativeWindowMenu::ItemChecked(MenuItemId id) const { return port_->Action(id)->isChecked(); }
bool NativeWindowMenu::ItemVisible(MenuItemId id) const { return port_->Action(id)->isVisible(); }
void NativeWindowMenu::Click(MenuItemId id) { port_->Action(id)->trigger(); }

}  // namespace tovrin::ui
