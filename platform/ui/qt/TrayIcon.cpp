#include "platform/ui/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <array>

#include "platform/ui/Dispatch.h"
#include "platform/ui/qt/Latin1.h"

namespace tovrin::ui {
namespace {

constexpr std::array<const char*, 5> kItemTexts = {"Copy address", "Show Tovrin", "Change notices", "Tray icon",
                                                    "Quit"};

constexpr std::size_t IndexOf(TrayItem item) noexcept { return static_cast<std::size_t>(item); }

}  // namespace

class TTrayIcon::Impl {
public:
    Impl(TTrayIcon& owner, TrayMenuHandlers handlers) : handlers_(std::move(handlers)) {
        for (std::size_t i = 0; i < kItemTexts.size(); ++i) {
            actions_[i] = menu_.addAction(QString::fromLatin1(kItemTexts[i]));
            if (i == IndexOf(TrayItem::ShowWindow) || i == IndexOf(TrayItem::TrayIcon)) menu_.addSeparator();
        }
        for (const TrayItem item : {TrayItem::ChangeNotices, TrayItem::TrayIcon}) {
            actions_[IndexOf(item)]->setCheckable(true);
        }
        QObject::connect(Action(TrayItem::CopyAddress), &QAction::triggered, &menu_,
                         [this, &owner] { Dispatch(&owner, handlers_.copyAddress); });
        QObject::connect(Action(TrayItem::ShowWindow), &QAction::triggered, &menu_,
                         [this, &owner] { Dispatch(&owner, handlers_.showWindow); });
        QObject::connect(Action(TrayItem::ChangeNotices), &QAction::triggered, &menu_, [this, &owner](bool on) {
            Dispatch(&owner, [&] { handlers_.noticesSwitched(on); });
        });
        QObject::connect(Action(TrayItem::TrayIcon), &QAction::triggered, &menu_, [this, &owner](bool on) {
            Dispatch(&owner, [&] { handlers_.iconSwitched(on); });
        });
        QObject::connect(Action(TrayItem::Quit), &QAction::triggered, &menu_,
                         [this, &owner] { Dispatch(&owner, handlers_.quit); });
        // A click on the icon itself brings the window up, as "Show Tovrin" does.
        QObject::connect(&icon_, &QSystemTrayIcon::activated, &menu_,
                         [this, &owner](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger) Dispatch(&owner, handlers_.showWindow);
                         });
        icon_.setIcon(QApplication::windowIcon());
        icon_.setContextMenu(&menu_);
    }

    [[nodiscard]] QAction* Action(TrayItem item) const { return actions_[IndexOf(item)]; }

    TrayMenuHandlers handlers_;
    // The menu outlives the icon that shows it.
    QMenu menu_;
    QSystemTrayIcon icon_;
    std::array<QAction*, kItemTexts.size()> actions_{};
};

TTrayIcon::TTrayIcon(TrayMenuHandlers handlers) : impl_(std::make_unique<Impl>(*this, std::move(handlers))) {}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TTrayIcon::SetVisible(bool visible) { impl_->icon_.setVisible(visible); }
bool TTrayIcon::Visible() const { return impl_->icon_.isVisible(); }

void TTrayIcon::SetToolTip(std::string_view text) { impl_->icon_.setToolTip(FromBytes(text)); }
std::string TTrayIcon::ToolTip() const { return ToBytes(impl_->icon_.toolTip()); }

void TTrayIcon::SetItemEnabled(TrayItem item, bool enabled) { impl_->Action(item)->setEnabled(enabled); }
bool TTrayIcon::ItemEnabled(TrayItem item) const { return impl_->Action(item)->isEnabled(); }

void TTrayIcon::SetItemChecked(TrayItem item, bool checked) {
    // Only a click (triggered) runs the handler; this does not.
    impl_->Action(item)->setChecked(checked);
}
bool TTrayIcon::ItemChecked(TrayItem item) const { return impl_->Action(item)->isChecked(); }

std::string TTrayIcon::ItemText(TrayItem item) const { return ToBytes(impl_->Action(item)->text()); }

void TTrayIcon::Trigger(TrayItem item) { impl_->Action(item)->trigger(); }

void TTrayIcon::ShowMessage(std::string_view title, std::string_view body) {
    impl_->icon_.showMessage(FromBytes(title), FromBytes(body), impl_->icon_.icon());
}

}  // namespace tovrin::ui
