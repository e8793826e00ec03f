// The tray icon on Qt: a QSystemTrayIcon (a StatusNotifierItem where a host
// runs, else an XEmbed tray icon) with a QMenu of checkable actions.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <array>

#include "platform/ui/NativeTray.h"
#include "platform/ui/qt/Latin1.h"
#include "platform/ui/qt/PlainText.h"

namespace tovrin::ui {
namespace {

class QtTray final : public NativeTray {
public:
    QtTray(std::span<const TrayMenuEntry> menu, Events events) : events_(std::move(events)) {
        for (const TrayMenuEntry& entry : menu) {
            QAction* action = menu_.addAction(QString::fromLatin1(entry.text.data(), static_cast<qsizetype>(entry.text.size())));
            action->setCheckable(entry.checkable);
            const TrayItem item = entry.item;
            QObject::connect(action, &QAction::triggered, &menu_, [this, item] { events_.chosen(item); });
            actions_[static_cast<std::size_t>(item)] = action;
            if (entry.separatorAfter) menu_.addSeparator();
        }
        QObject::connect(&menu_, &QMenu::aboutToShow, &menu_, [this] { events_.menuOpening(); });
        QObject::connect(&icon_, &QSystemTrayIcon::activated, &menu_, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) events_.iconClicked();
        });
        icon_.setIcon(QApplication::windowIcon());
        icon_.setContextMenu(&menu_);
    }

    void SetVisible(bool visible) override { icon_.setVisible(visible); }
    // The address from the network, shown as the text it is.
    void SetToolTip(std::string_view text) override { icon_.setToolTip(KeptPlain(FromBytes(text))); }
    void SetItemEnabled(TrayItem item, bool enabled) override { Action(item)->setEnabled(enabled); }
    // Only a click (triggered) tells the tray icon; this does not.
    void SetItemChecked(TrayItem item, bool checked) override { Action(item)->setChecked(checked); }
    void ShowMessage(std::string_view title, std::string_view body) override {
        icon_.showMessage(KeptPlain(FromBytes(title)), KeptPlain(FromBytes(body)), icon_.icon());
    }

    std::string ToolTip() const override { return ToBytes(WithoutJoiners(icon_.toolTip())); }
    std::string ItemText(TrayItem item) const override { return ToBytes(Action(item)->text()); }
    bool ItemEnabled(TrayItem item) const override { return Action(item)->isEnabled(); }
    bool ItemChecked(TrayItem item) const override { return Action(item)->isChecked(); }
    void Click(TrayItem item) override { Action(item)->trigger(); }
    // Shown (which tells those who listen to aboutToShow) and hidden again.
    void OpenMenu() override {
        menu_.popup(QPoint(0, 0));
        menu_.hide();
    }

private:
    [[nodiscard]] QAction* Action(TrayItem item) const { return actions_[static_cast<std::size_t>(item)]; }

    Events events_;
    // The menu outlives the icon that shows it.
    QMenu menu_;
    QSystemTrayIcon icon_;
    std::array<QAction*, kTrayItemCount> actions_{};
};

}  // namespace

bool TTrayIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

std::unique_ptr<NativeTray> MakeNativeTray(std::span<const TrayMenuEntry> menu, NativeTray::Events events) {
    return std::make_unique<QtTray>(menu, std::move(events));
}

}  // namespace tovrin::ui
