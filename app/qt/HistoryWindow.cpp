// The history window on Qt: a dialog beside the main window, not modal, its
// rows in a tree of plain items (whose texts are never markup).
#include "app/HistoryWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "app/HistoryRows.h"
#include "ui/Accessibility.h"
#include "ui/Clipboard.h"
#include "ui/Dispatch.h"
#include "ui/Form.h"

namespace tovrin::app {
namespace {

// Shows the kept history in one dialog that gOpen points to: asked again while visible, it is
// refilled and raised instead of doubled. Fill turns the source's records into rows_ and then into
// tree items in the same order, so an item's index is also its row's index, which Copy depends on.
// Closing by the user deletes the dialog later from the event loop, while CloseHistoryWindow
// deletes it on the spot. The probe works the same widgets and swaps the desktop for gOpenFolder.
[[nodiscard]] QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Set by the probe: takes the folder in place of the desktop.
std::function<void(const std::string& folder)> gOpenFolder;

// A missing or unreadable path gives false through the error code instead of raising, and an empty
// one is turned down before the file system is asked.
[[nodiscard]] bool IsFolder(const std::string& folder) {
    std::error_code failed;
    return !folder.empty() &&
           std::filesystem::is_directory(std::filesystem::path(std::u8string(folder.begin(), folder.end())), failed);
}

class HistoryDialog final : public QDialog {
public:
    HistoryDialog(QWidget* owner, HistorySource source) : QDialog(owner) {
        setWindowTitle(QStringLiteral("Tovrin history"));
        setModal(false);
        setAttribute(Qt::WA_DeleteOnClose);
        // Escape and the Close button both end in this signal. The deletion waits for the event
        // loop, so the dialog outlives the click that ended it.
        connect(this, &QDialog::finished, this, &QObject::deleteLater);
        // Build comes first: Fill writes into the widgets it creates.
        Build();
        Fill(std::move(source));
    }

    // The rows read anew, as a second "History..." wants them.
    void Fill(HistorySource source) {
        source_ = std::move(source);
        // A file that cannot be read says so in place of the rows.
        std::vector<HistoryRecord> records;
        std::optional<std::string> failure;
        // When loading raises, records stays empty, so the code below takes the path of an empty
        // history and only the text differs.
        try {
            if (source_.load) records = source_.load();
        } catch (const std::exception& error) {
            failure = UnreadableHistoryText(error.what(), ui::TextReading::Utf8OrLatin1);
        }
        rows_ = HistoryRows(records, ui::TextReading::Utf8OrLatin1);
        // Deletes the old items, and the selection goes with them.
        table_->clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(rows_.size()));
        for (const HistoryRow& row : rows_) {
            items.append(new QTreeWidgetItem(
                QStringList{FromUtf8(row.time), FromUtf8(row.family), FromUtf8(row.address), FromUtf8(row.lasted)}));
        }
        // The items were made without a parent; from here the tree owns them.
        table_->addTopLevelItems(items);
        for (int column = 0; column < table_->columnCount(); ++column) table_->resizeColumnToContents(column);
        // With no rows, a read failure takes precedence over the plain text for an empty history,
        // which depends on whether history is being kept.
        empty_->setText(rows_.empty() ? FromUtf8(failure ? *failure : EmptyHistoryText(source_.keepHistory)) : QString());
        empty_->setVisible(rows_.empty());
        table_->setVisible(!rows_.empty());
        copy_->setEnabled(!rows_.empty());
        openFolder_->setEnabled(IsFolder(source_.folder));
    }

    QTreeWidget* Table() const { return table_; }
    QLabel* Empty() const { return empty_; }
    QPushButton* CopyButton() const { return copy_; }
    QPushButton* OpenFolderButton() const { return openFolder_; }
    QPushButton* CloseButton() const { return close_; }

private:
    void Build() {
        table_ = new QTreeWidget(this);
        table_->setColumnCount(4);
        table_->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Family"), QStringLiteral("Address"),
                                 QStringLiteral("How long")});
        table_->setRootIsDecorated(false);
        table_->setUniformRowHeights(true);
        table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        table_->setMinimumSize(560, 260);
        ui::SetAccessibleText(table_, "History", "The addresses kept, newest first, and how long each lasted");

        empty_ = new QLabel(this);
        empty_->setTextFormat(Qt::PlainText);
        empty_->setWordWrap(true);
        // At the top, however tall the window was when it had rows.
        empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        empty_->setMinimumWidth(360);

        auto* buttons = new QDialogButtonBox(this);
        copy_ = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
        openFolder_ = buttons->addButton(QStringLiteral("Open folder"), QDialogButtonBox::ActionRole);
        close_ = buttons->addButton(QDialogButtonBox::Close);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press one of them.
        for (QPushButton* button : {copy_, openFolder_, close_}) button->setAutoDefault(false);
        ui::SetAccessibleText(copy_, "Copy", "Copies the selected rows, or every row, to the clipboard");
        ui::SetAccessibleText(openFolder_, "Open folder", "Opens the folder of the history's file");
        ui::SetAccessibleText(close_, "Close", "Closes the window");
        connect(copy_, &QPushButton::clicked, this, [this] { ui::Dispatch(this, [this] { Copy(); }); });
        connect(openFolder_, &QPushButton::clicked, this, [this] { ui::Dispatch(this, [this] { OpenFolder(); }); });
        // Close has the reject role, so its click arrives here as rejected and ends the dialog the
        // way Escape does.
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(empty_);
        layout->addWidget(table_);
        layout->addWidget(buttons);
    }

    // Qt promises no order for selectedItems, so the indexes are sorted to copy the rows as the
    // table shows them: picking row 3 and then row 1 gives {1, 3}. With nothing selected the list
    // is passed on empty.
    void Copy() {
        std::vector<std::size_t> selected;
        for (QTreeWidgetItem* item : table_->selectedItems()) {
            const int at = table_->indexOfTopLevelItem(item);
            // An item not found gives -1, which as a size_t would become a huge index into rows_.
            if (at >= 0) selected.push_back(static_cast<std::size_t>(at));
        }
        std::sort(selected.begin(), selected.end());
        ui::CopyToClipboard(HistoryCopyText(rows_, selected, "\n"));
    }

    void OpenFolder() {
        if (gOpenFolder) {
            gOpenFolder(source_.folder);
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(FromUtf8(source_.folder)));
    }

    HistorySource source_;
    std::vector<HistoryRow> rows_;
    // These widgets belong to their Qt parents, so the dialog never deletes them itself.
    QTreeWidget* table_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* openFolder_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Turns null by itself when the dialog is deleted, also when the main window takes it along as its
// child.
QPointer<HistoryDialog> gOpen;

HistoryDialog& Open() {
    if (!HistoryWindowOpen()) throw std::logic_error("no history window is open");
    return *gOpen;
}

}  // namespace

// A dialog already closed but still waiting for its deletion is not reused: gOpen moves on to a
// new one.
void ShowHistoryWindow(ui::TForm& owner, HistorySource source) {
    if (HistoryWindowOpen()) {
        gOpen->Fill(std::move(source));
    } else {
        gOpen = new HistoryDialog(owner.Widget(), std::move(source));
        gOpen->show();
    }
    gOpen->raise();
    gOpen->activateWindow();
}

// The pointer alone is not enough, as a closed dialog lives on hidden until the event loop deletes
// it.
bool HistoryWindowOpen() { return gOpen != nullptr && gOpen->isVisible(); }

void CloseHistoryWindow() {
    if (!HistoryWindowOpen()) return;
    // Gone at once, not at the next turn of the loop: the main window may be going too.
    HistoryDialog* dialog = gOpen;
    // Cleared before hiding, so code that runs during the teardown already finds no history
    // window.
    gOpen = nullptr;
    dialog->hide();
    delete dialog;
}

namespace ForTesting {

// One string per row with its cells joined by tabs, or none while the label stands in for the
// table.
std::vector<std::string> HistoryWindowProbe::Rows() {
    QTreeWidget* table = Open().Table();
    std::vector<std::string> rows;
    if (!table->isVisible()) return rows;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = table->topLevelItem(i);
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) cells << item->text(column);
        rows.push_back(cells.join(QLatin1Char('\t')).toStdString());
    }
    return rows;
}

std::string HistoryWindowProbe::EmptyText() {
    const QLabel* empty = Open().Empty();
    return empty->isVisible() ? empty->text().toStdString() : std::string();
}

// Replaces the selection; an index beyond the last row has no item and is skipped.
void HistoryWindowProbe::Select(const std::vector<std::size_t>& rows) {
    QTreeWidget* table = Open().Table();
    table->clearSelection();
    for (const std::size_t at : rows) {
        if (QTreeWidgetItem* item = table->topLevelItem(static_cast<int>(at))) item->setSelected(true);
    }
}

void HistoryWindowProbe::ClickCopy() { Open().CopyButton()->click(); }

void HistoryWindowProbe::ClickClose() { Open().CloseButton()->click(); }

// The hook refers to a local, so it must be taken out before returning. A disabled button ignores
// the click, and the result is then empty.
std::string HistoryWindowProbe::ClickOpenFolder() {
    std::string asked;
    gOpenFolder = [&asked](const std::string& folder) { asked = folder; };
    Open().OpenFolderButton()->click();
    gOpenFolder = nullptr;
    return asked;
}

// Sent to the focused widget as a real key press would be; left unhandled there, it travels up to
// the dialog. The release can still use the target because deletion is deferred.
void HistoryWindowProbe::PressEscape() {
    HistoryDialog& dialog = Open();
    QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Counts over the application's windows rather than through gOpen, so a second visible dialog
// would show in the number.
int HistoryWindowProbe::ShownWindows() {
    int shown = 0;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (dynamic_cast<const HistoryDialog*>(window) != nullptr && window->isVisible()) ++shown;
    }
    return shown;
}

}  // namespace ForTesting

}  // namespace tovrin::app
