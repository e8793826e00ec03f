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
#include <array>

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

class QtWindowMenu final : public NativeWindowMenu {
public:
    QtWindowMenu(QWidget* form, std::span<const WindowMenuEntry> menu, std::function<void(WindowItem)> chosen)
        : form_(form), chosen_(std::move(chosen)) {
        for (const WindowMenuEntry& entry : menu) {
            QAction* action = menu_.addAction(FromBytes(entry.text));
            action->setCheckable(entry.checkable);
            if (entry.key != MenuKey::None) {
                action->setShortcut(KeyOf(entry.key));
                action->setShortcutContext(Qt::WindowShortcut);
                // Held down, the key would ask again at every repeat.
                action->setAutoRepeat(false);
                form_->addAction(action);
            }
            const WindowItem item = entry.item;
            QObject::connect(action, &QAction::triggered, &menu_, [this, item] { chosen_(item); });
            actions_[static_cast<std::size_t>(item)] = action;
            if (entry.separatorAfter) menu_.addSeparator();
        }
        form_->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(form_, &QWidget::customContextMenuRequested, &menu_,
                         [this](const QPoint& at) { menu_.popup(form_->mapToGlobal(at)); });
        // The text boxes keep their own menus, with the window's items after them.
        for (QLineEdit* edit : form_->findChildren<QLineEdit*>()) {
            ExtendMenuOf(edit, edit, [edit] { return edit->createStandardContextMenu(); });
        }
        for (QPlainTextEdit* edit : form_->findChildren<QPlainTextEdit*>()) {
            // The box's clicks land on its viewport, whose positions its menu request gives.
            ExtendMenuOf(edit, edit->viewport(), [edit] { return edit->createStandardContextMenu(); });
        }
    }
    ~QtWindowMenu() override {
        if (form_ == nullptr) return;
        for (QAction* action : actions_) form_->removeAction(action);
    }

    void SetItemChecked(WindowItem item, bool checked) override { Action(item)->setChecked(checked); }

    std::string ItemText(WindowItem item) const override { return ToBytes(Action(item)->text()); }
    bool ItemChecked(WindowItem item) const override { return Action(item)->isChecked(); }
    void Click(WindowItem item) override { Action(item)->trigger(); }

private:
    [[nodiscard]] QAction* Action(WindowItem item) const { return actions_[static_cast<std::size_t>(item)]; }

    // `box`'s own context menu, as `standard` makes it, gets the window's
    // items below its own; it opens at the point requested in `origin`.
    void ExtendMenuOf(QWidget* box, QWidget* origin, std::function<QMenu*()> standard) {
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(box, &QWidget::customContextMenuRequested, &menu_, [this, origin, standard](const QPoint& at) {
            QMenu* menu = standard();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addSeparator();
            menu->addActions(menu_.actions());
            menu->popup(origin->mapToGlobal(at));
        });
    }

    // The window goes before the menu when its owner tears it down first.
    QPointer<QWidget> form_;
    std::function<void(WindowItem)> chosen_;
    QMenu menu_;
    std::array<QAction*, kWindowItemCount> actions_{};
};

}  // namespace

std::unique_ptr<NativeWindowMenu> MakeNativeWindowMenu(NativeWidget form, std::span<const WindowMenuEntry> menu,
                                                       std::function<void(WindowItem)> chosen) {
    return std::make_unique<QtWindowMenu>(form, menu, std::move(chosen));
}

}  // namespace tovrin::ui
