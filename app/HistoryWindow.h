#pragma once
// The history window: the addresses kept while KeepHistory is on, newest
// first (HistoryRows.h), with "Copy" (the selected rows, else all of them,
// to the clipboard), "Open folder" (the folder of the history's file, in
// the desktop's file manager) and "Close". One at a time, beside the main
// window; opened again, it comes to the front with the records read anew.
// Each port draws it natively: app/qt/ with Qt widgets, app/win32/ as a
// dialog from the program's resources.
#include <functional>
#include <string>
#include <vector>

#include "app/HistoryRecord.h"

namespace tovrin::ui {
class TForm;
}

namespace tovrin::app {

struct HistorySource {
    // The records, oldest first; read each time the window opens. Should
    // it raise, the window says why in place of the rows.
    std::function<std::vector<HistoryRecord>()> load;
    // The folder that holds the history's file (UTF-8): the program's own
    // path, never a record's text.
    std::string folder;
    // Whether KeepHistory is on, for what the window says when it is empty.
    bool keepHistory = false;
};

// The history's file, as the program keeps it (raising when it cannot be
// read), and its folder: the one place the windows the menus open take them from.
[[nodiscard]] std::vector<HistoryRecord> LoadHistoryRecords();
[[nodiscard]] std::string HistoryFolder();

// Opens the window over `owner`, or brings the one open to the front,
// its rows read anew from `source`.
void ShowHistoryWindow(ui::TForm& owner, HistorySource source);

[[nodiscard]] bool HistoryWindowOpen();
// Closes it (the main window closes).
void CloseHistoryWindow();

namespace ForTesting {
// Reads and drives the open window as a user would, through its real controls.
struct HistoryWindowProbe {
    // Each shown row's cells, between tabs, top to bottom.
    [[nodiscard]] static std::vector<std::string> Rows();
    // What the window says in place of rows; empty while it shows rows.
    [[nodiscard]] static std::string EmptyText();
    // Selects the rows at these places (none: no selection).
    static void Select(const std::vector<std::size_t>& rows);
    static void ClickCopy();
    static void ClickClose();
    // "Open folder", with the folder the desktop was asked to open returned
    // in place of opening it; empty when nothing was asked.
    [[nodiscard]] static std::string ClickOpenFolder();
    // Escape, as the key reaches the window from its focused control (on
    // Windows through the program's loop: pump after it).
    static void PressEscape();
    // How many history windows the program shows now.
    [[nodiscard]] static int ShownWindows();
};
}  // namespace ForTesting

}  // namespace tovrin::app
