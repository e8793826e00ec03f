// The tray icon on Qt: a QSystemTrayIcon (a StatusNotifierItem where a host
// runs, else an XEmbed tray icon) with a QMenu of checkable actions.
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <array>

#include "ui/DimmedIcon.h"
#include "ui/NativeTray.h"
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

    void SetDimmed(bool dimmed) override {
        if (dimmed && dimmedIcon_.isNull()) dimmedIcon_ = Dimmed(QApplication::windowIcon());
        icon_.setIcon(dimmed ? dimmedIcon_ : QApplication::windowIcon());
    }
    std::vector<std::uint32_t> IconPixels() const override {
        const QIcon icon = icon_.icon();
        const QImage image = ImageOf(icon, FirstSizeOf(icon));
        std::vector<std::uint32_t> pixels;
        pixels.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            pixels.insert(pixels.end(), row, row + image.width());
        }
        return pixels;
    }

    void SetVisible(bool visible) override { icon_.setVisible(visible); }
    // The address from the network, shown as the text it is.
    void SetToolTip(std::string_view text) override { icon_.setToolTip(KeptPlain(FromBytes(text))); }
    void SetItemEnabled(TrayItem item, bool enabled) override { Action(item)->setEnabled(enabled); }
    // Only a click (triggered) tells the tray icon; this does not.
    void SetItemChecked(TrayItem item, bool checked) override { Action(item)->setChecked(checked); }
    void SetItemVisible(TrayItem item, bool visible) override { Action(item)->setVisible(visible); }
    void ShowMessage(std::string_view title, std::string_view body) override {
        icon_.showMessage(KeptPlain(FromBytes(title)), KeptPlain(FromBytes(body)), icon_.icon());
    }

    std::string ToolTip() const override { return ToBytes(WithoutJoiners(icon_.toolTip())); }
    std::string ItemText(TrayItem item) const override { return ToBytes(Action(item)->text()); }
    bool ItemEnabled(TrayItem item) const override { return Action(item)->isEnabled(); }
    bool ItemChecked(TrayItem item) const override { return Action(item)->isChecked(); }
    bool ItemVisible(TrayItem item) const override { return Action(item)->isVisible(); }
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
    QIcon dimmedIcon_;  // made the first time it is needed
    std::array<QAction*, kTrayItemCount> actions_{};
};

}  // namespace

bool TTrayIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

std::unique_ptr<NativeTray> MakeNativeTray(std::span<const TrayMenuEntry> menu, NativeTray::Events events) {
    return std::make_unique<QtTray>(menu, std::move(events));
}

}  // namespace tovrin::ui
