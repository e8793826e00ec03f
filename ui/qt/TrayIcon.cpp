// The tray icon on Qt: a QSystemTrayIcon (a StatusNotifierItem where a host
// runs, else an XEmbed tray icon) with a QMenu of checkable actions.
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <vector>

#include "ui/DimmedIcon.h"
#include "ui/NativeTray.h"
#include "ui/TrayIcon.h"
#include "ui/qt/Latin1.h"
#include "ui/qt/PlainText.h"

namespace tovrin::ui {
namespace {

// The size an icon is read at where it names none of its own.
constexpr int kIconSide = 32;

[[nodiscard]] QSize FirstSizeOf(const QIcon& icon) {
    const auto sizes = icon.availableSizes();
    return sizes.isEmpty() ? QSize(kIconSide, kIconSide) : sizes.first();
}

[[nodiscard]] QImage ImageOf(const QIcon& icon, QSize size) {
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// `icon` at each of its sizes, every pixel dimmed.
[[nodiscard]] QIcon Dimmed(const QIcon& icon) {
    auto sizes = icon.availableSizes();
    if (sizes.isEmpty()) sizes.append(QSize(kIconSide, kIconSide));
    QIcon dimmed;
    for (const QSize size : sizes) {
        QImage image = ImageOf(icon, size);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) row[x] = DimmedPixel(row[x]);
        }
        dimmed.addPixmap(QPixmap::fromImage(image));
    }
    return dimmed;
}

}  // namespace

struct NativeTray::Port {
    explicit Port(Events heard) : events(std::move(heard)) {}

    [[nodiscard]] QAction* Action(MenuItemId id) const { return actions.at(static_cast<std::size_t>(id)); }

    Events events;
    // The menu outlives the icon that shows it.
    QMenu menu;
    QSystemTrayIcon icon;
    QIcon dimmedIcon;  // made the first time it is needed
    std::vector<QAction*> actions;
};

NativeTray::NativeTray(Events events) : port_(std::make_unique<Port>(std::move(events))) {
    Port& port = *port_;
    QObject::connect(&port.menu, &QMenu::aboutToShow, &port.menu, [&port] { port.events.menuOpening(); });
    QObject::connect(&port.icon, &QSystemTrayIcon::activated, &port.menu,
                     [&port](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) port.events.iconClicked();
                     });
    port.icon.setIcon(QApplication::windowIcon());
    port.icon.setContextMenu(&port.menu);
}

NativeTray::~NativeTray() = default;

void NativeTray::AddItem(const MenuItem& item) {
    Port& port = *port_;
    QAction* action = port.menu.addAction(FromBytes(item.text));
    action->setCheckable(item.checkable);
    const MenuItemId id{port.actions.size()};
    QObject::connect(action, &QAction::triggered, &port.menu, [&port, id] { port.events.chosen(id); });
    port.actions.push_back(action);
    if (item.separatorAfter) port.menu.addSeparator();
}

void NativeTray::SetDimmed(bool dimmed) {
    if (dimmed && port_->dimmedIcon.isNull()) port_->dimmedIcon = Dimmed(QApplication::windowIcon());
    port_->icon.setIcon(dimmed ? port_->dimmedIcon : QApplication::windowIcon());
}

std::vector<std::uint32_t> NativeTray::IconPixels() const {
    const QIcon icon = port_->icon.icon();
    const QImage image = ImageOf(icon, FirstSizeOf(icon));
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        pixels.insert(pixels.end(), row, row + image.width());
    }
    return pixels;
}

void NativeTray::SetVisible(bool visible) { port_->icon.setVisible(visible); }
// The address from the network, shown as the text it is.
void NativeTray::SetToolTip(std::string_view text) { port_->icon.setToolTip(KeptPlain(FromBytes(text))); }
void NativeTray::SetItemEnabled(MenuItemId id, bool enabled) { port_->Action(id)->setEnabled(enabled); }
// Only a click (triggered) tells the tray icon; this does not.
void NativeTray::SetItemChecked(MenuItemId id, bool checked) { port_->Action(id)->setChecked(checked); }
void NativeTray::SetItemVisible(MenuItemId id, bool visible) { port_->Action(id)->setVisible(visible); }
void NativeTray::ShowMessage(std::string_view title, std::string_view body) {
    port_->icon.showMessage(KeptPlain(FromBytes(title)), KeptPlain(FromBytes(body)), port_->icon.icon());
}

std::string NativeTray::ToolTip() const { return ToBytes(WithoutJoiners(port_->icon.toolTip())); }
std::string NativeTray::ItemText(MenuItemId id) const { return ToBytes(port_->Action(id)->text()); }
bool NativeTray::ItemEnabled(MenuItemId id) const { return port_->Action(id)->isEnabled(); }
bool NativeTray::ItemChecked(MenuItemId id) const { return port_->Action(id)->isChecked(); }
bool NativeTray::ItemVisible(MenuItemId id) const { return port_->Action(id)->isVisible(); }
void NativeTray::Click(MenuItemId id) { port_->Action(id)->trigger(); }
// Shown (which tells those who listen to aboutToShow) and hidden again.
void NativeTray::OpenMenu() {
    port_->menu.popup(QPoint(0, 0));
    port_->menu.hide();
}

bool NativeTray::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

}  // namespace tovrin::ui
