// The history window on Windows: a modeless dialog from the program's
// resources (IDD_HISTORY, resources/win32/tovrin.rc), owned by the main
// window, whose loop hands it its keys (ui/win32/ModelessDialogs.h). The
// rows are a list box's plain strings, their cells at its tab stops.
#include "app/HistoryWindow.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/HistoryRows.h"
#include "app/win32/HistoryDialogIds.h"
#include "app/win32/OneDialogAtATime.h"
#include "base/Exception.h"
#include "platform/win32/WideText.h"
#include "ui/Accessibility.h"
#include "ui/Clipboard.h"
#include "ui/Dispatch.h"
#include "ui/Form.h"
#include "ui/win32/ModelessDialogs.h"
#include "ui/win32/SystemFunction.h"

namespace tovrin::app {
namespace {

// ShownWindows tells this dialog from others by comparing titles with this text, and nothing here
// sets the title, so the template's caption has to read the same.
constexpr const char* kCaption = "Tovrin history";
// Where the cells after the time start, in dialog units of the template:
// the family, the address, how long.
constexpr int kTabStops[] = {110, 140, 330};

// Set by the probe: takes the folder in place of the desktop.
std::function<void(const std::string& folder)> gOpenFolder;

[[nodiscard]] bool IsFolder(const std::string& folder) {
    if (folder.empty()) return false;
    const DWORD attributes = GetFileAttributesW(platform::WideFromUtf8(folder).c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit among them, so without the
    // first test a path that does not exist would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder in the desktop's file manager. The shell is loaded here, at
// its first use, not at every start (ui/win32/SystemFunction.h).
void OpenInFileManager(const std::string& folder) {
    using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    const auto shellExecute = reinterpret_cast<ShellExecuteFunction>(
        reinterpret_cast<void (*)()>(ui::win32::SystemFunction("shell32.dll", "ShellExecuteW")));
    if (shellExecute == nullptr) return;
    shellExecute(nullptr, L"open", platform::WideFromUtf8(folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The buffer has one byte more than the reported length because GetWindowTextA ends its copy with
// a zero; the resize then cuts that off. For "History", 8 bytes are made and 7 kept. The reported
// length can exceed the real one, so the copied count decides.
std::string WindowText(HWND control) {
    const int length = GetWindowTextLengthA(control);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

class HistoryDialog;
// The dialog now open, or null. It does not own the object: OpenDialog sets it before the window
// is made, and WM_DESTROY clears it.
HistoryDialog* gOpen = nullptr;

// Lives exactly as long as its window. It has to come from new, since WM_DESTROY deletes it, and
// nothing may touch it once DestroyWindow has been called.
class HistoryDialog {
public:
    explicit HistoryDialog(HistorySource source) : source_(std::move(source)) {}

    [[nodiscard]] HWND Window() const noexcept { return hwnd_; }

    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        if (message == WM_INITDIALOG) {
            auto* dialog = reinterpret_cast<HistoryDialog*>(lParam);
            SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
            // Fill finds the controls through hwnd_, and CreateDialogParamW has not returned yet,
            // so the handle has to be taken from the message first.
            dialog->hwnd_ = hwnd;
            // Named as on Qt: Wine's accessibility names no list after its caption.
            ui::SetAccessibleText(GetDlgItem(hwnd, IDC_HISTORY_ROWS), "History",
                                  "The addresses kept, newest first, and how long each lasted");
            // The list box takes its stops in dialog units, as kTabStops has them, and heeds them
            // only with the LBS_USETABSTOPS style.
            SendDlgItemMessageA(hwnd, IDC_HISTORY_ROWS, LB_SETTABSTOPS, std::size(kTabStops),
                                reinterpret_cast<LPARAM>(kTabStops));
            ui::Dispatch(dialog, [dialog] { dialog->Fill(); });
            return TRUE;
        }
        auto* dialog = reinterpret_cast<HistoryDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
        // Some messages come before WM_INITDIALOG has stored the object and some after WM_DESTROY
        // has cleared it; those are left to the default handling.
        if (dialog == nullptr) return FALSE;
        switch (message) {
            case WM_COMMAND:
                // BN_CLICKED is 0, and so is the high word when the dialog manager sends IDCANCEL
                // for Escape, so keys and clicks both get past this test.
                if (HIWORD(wParam) != BN_CLICKED) return FALSE;
                switch (LOWORD(wParam)) {
                    case IDC_HISTORY_COPY: ui::Dispatch(dialog, [dialog] { dialog->Copy(); }); return TRUE;
                    case IDC_HISTORY_OPEN_FOLDER: dialog->OpenFolder(); return TRUE;
                    // "Close", Escape and the close box; the object goes with the window.
                    case IDCANCEL: DestroyWindow(hwnd); return TRUE;
                    default: return FALSE;
                }
            case WM_DESTROY:
                ui::win32::RemoveModelessDialog(hwnd);
                // WM_NCDESTROY still arrives after this message; with the pointer cleared it finds
                // null instead of the deleted object.
                SetWindowLongPtrW(hwnd, DWLP_USER, 0);
                // OpenDialog reads this too: if creation fails after the window was made, a
                // cleared pointer tells it that the object is already deleted.
                if (gOpen == dialog) gOpen = nullptr;
                delete dialog;
                return TRUE;
            default: return FALSE;
        }
    }

    // The rows read anew, as a second "History..." wants them.
    void Refill(HistorySource source) {
        source_ = std::move(source);
        Fill();
    }

private:
    // Loads the records, rebuilds rows_ and the list from them, then shows either the list with
    // its caption or the text in their place. It runs at WM_INITDIALOG and again for each Refill,
    // so it has to set every control both ways.
    void Fill() {
        // A file that cannot be read says so in place of the rows.
        std::vector<HistoryRecord> records;
        std::optional<std::string> failure;
        try {
            // A source without a load function counts as an empty history, not a failure. If load
            // throws, records stays empty.
            if (source_.load) records = source_.load();
        } catch (const std::exception& error) {
            failure = UnreadableHistoryText(error.what(), ui::TextReading::AnsiCodePage);
        }
        rows_ = HistoryRows(records, ui::TextReading::AnsiCodePage);
        const HWND list = GetDlgItem(hwnd_, IDC_HISTORY_ROWS);
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        // Entry n of the list has to be rows_[n], because Copy passes the list's indices on
        // together with rows_. A sorting list box would break that.
        for (const HistoryRow& row : rows_) {
            const std::string line = row.time + "\t" + row.family + "\t" + row.address + "\t" + row.lasted;
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        }
        ShowWidest(list);
        // Turning redraw back on can make a hidden window visible, so the list is shown or hidden
        // only after this. It repaints nothing by itself, hence the InvalidateRect.
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
        const bool empty = rows_.empty();
        const std::string emptyText = failure ? *failure : EmptyHistoryText(source_.keepHistory);
        SetDlgItemTextA(hwnd_, IDC_HISTORY_EMPTY, empty ? emptyText.c_str() : "");
        ShowWindow(GetDlgItem(hwnd_, IDC_HISTORY_EMPTY), empty ? SW_SHOW : SW_HIDE);
        ShowWindow(GetDlgItem(hwnd_, IDC_HISTORY_CAPTION), empty ? SW_HIDE : SW_SHOW);
        ShowWindow(list, empty ? SW_HIDE : SW_SHOW);
        EnableWindow(GetDlgItem(hwnd_, IDC_HISTORY_COPY), empty ? FALSE : TRUE);
        EnableWindow(GetDlgItem(hwnd_, IDC_HISTORY_OPEN_FOLDER), IsFolder(source_.folder) ? TRUE : FALSE);
        // A refill can hide the list while it has the focus; "Close" takes the keys then.
        SetFocus(empty ? GetDlgItem(hwnd_, IDCANCEL) : list);
    }

    // A row wider than the list scrolls sideways (a failure's text, say).
    void ShowWidest(HWND list) const {
        const HDC dc = GetDC(list);
        if (dc == nullptr) return;
        // A fresh DC holds the system font, so the list's own font is selected for the measuring.
        // A null answer means that the list uses the system font already.
        const auto font = reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0));
        const HGDIOBJ was = font != nullptr ? SelectObject(dc, font) : nullptr;
        int stops[std::size(kTabStops)] = {};
        for (std::size_t i = 0; i < std::size(kTabStops); ++i) {
            // GetTabbedTextExtentA wants pixels, not dialog units. With a base width of 6 pixels,
            // 110 units become 110 * 6 / 4 = 165, and 330 become 495.
            RECT units{kTabStops[i], 0, 0, 0};
            MapDialogRect(hwnd_, &units);
            stops[i] = units.left;
        }
        LONG widest = 0;
        for (const HistoryRow& row : rows_) {
            const std::string line = row.time + "\t" + row.family + "\t" + row.address + "\t" + row.lasted;
            const DWORD extent = GetTabbedTextExtentA(dc, line.c_str(), static_cast<int>(line.size()),
                                                      static_cast<int>(std::size(stops)), stops);
            // The low word is the width, the high word the height. Without rows widest stays 0.
            widest = std::max(widest, static_cast<LONG>(LOWORD(extent)));
        }
        if (was != nullptr) SelectObject(dc, was);
        ReleaseDC(list, dc);
        // A few pixels past the text, as the list draws it inset.
        SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
    }

    void Copy() {
        const HWND list = GetDlgItem(hwnd_, IDC_HISTORY_ROWS);
        std::vector<std::size_t> selected;
        const LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
        // LB_GETSELCOUNT answers LB_ERR, which is negative, for a single-selection list; selected
        // then stays empty, as it does when no row is chosen.
        if (count > 0) {
            std::vector<int> places(static_cast<std::size_t>(count));
            const LRESULT got =
                SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(places.data()));
            for (LRESULT i = 0; i < got; ++i) selected.push_back(static_cast<std::size_t>(places[static_cast<std::size_t>(i)]));
        }
        ui::CopyToClipboard(HistoryCopyText(rows_, selected, "\r\n"));
    }

    void OpenFolder() {
        if (gOpenFolder) {
            gOpenFolder(source_.folder);
        } else {
            OpenInFileManager(source_.folder);
        }
    }

    HWND hwnd_ = nullptr;
    HistorySource source_;
    std::vector<HistoryRow> rows_;
};

HWND OpenWindow() {
    // Window() is null between OpenDialog setting gOpen and WM_INITDIALOG storing the handle, so
    // both are tested.
    if (gOpen == nullptr || gOpen->Window() == nullptr) throw Exception("The history window is not open");
    return gOpen->Window();
}

void Click(int id) { win32::ClickAsUser(OpenWindow(), id); }

}  // namespace

void ShowHistoryWindow(ui::TForm& owner, HistorySource source) {
    // One window serves all calls: a second one gives it the new source and raises it, and its
    // owner stays the first caller's.
    if (gOpen != nullptr) {
        gOpen->Refill(std::move(source));
        ui::win32::BringDialogToFront(gOpen->Window());
        return;
    }
    win32::OpenDialog(gOpen, new HistoryDialog(std::move(source)), IDD_HISTORY, owner.Widget());
}

bool HistoryWindowOpen() { return gOpen != nullptr; }

void CloseHistoryWindow() {
    // DestroyWindow sends WM_DESTROY before it returns, so by then the object is deleted and gOpen
    // is null.
    if (gOpen != nullptr) DestroyWindow(gOpen->Window());
}

namespace ForTesting {

std::vector<std::string> HistoryWindowProbe::Rows() {
    const HWND list = GetDlgItem(OpenWindow(), IDC_HISTORY_ROWS);
    std::vector<std::string> rows;
    // Fill hides the list when there are no rows. A child also counts as hidden while its dialog
    // is, so the dialog has to be on screen for rows to be read.
    if (IsWindowVisible(list) == FALSE) return rows;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        // LB_GETTEXT is given no buffer size, so there has to be room for the whole text and its
        // closing zero.
        std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
        const LRESULT copied =
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
        rows.push_back(std::move(text));
    }
    return rows;
}

std::string HistoryWindowProbe::EmptyText() {
    const HWND empty = GetDlgItem(OpenWindow(), IDC_HISTORY_EMPTY);
    return IsWindowVisible(empty) != FALSE ? WindowText(empty) : std::string();
}

void HistoryWindowProbe::Select(const std::vector<std::size_t>& rows) {
    const HWND list = GetDlgItem(OpenWindow(), IDC_HISTORY_ROWS);
    // Index -1 means every row, so the old selection is cleared before the new one is made.
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    for (const std::size_t at : rows) SendMessageA(list, LB_SETSEL, TRUE, static_cast<LPARAM>(at));
}

void HistoryWindowProbe::ClickCopy() { Click(IDC_HISTORY_COPY); }

void HistoryWindowProbe::ClickClose() { Click(IDCANCEL); }

std::string HistoryWindowProbe::ClickOpenFolder() {
    std::string asked;
    // Capturing a local by reference works because the click is sent, not posted: OpenFolder has
    // run before Click returns. If the button is greyed nothing runs, and the answer is empty.
    gOpenFolder = [&asked](const std::string& folder) { asked = folder; };
    Click(IDC_HISTORY_OPEN_FOLDER);
    gOpenFolder = nullptr;
    return asked;
}

void HistoryWindowProbe::PressEscape() {
    const HWND dialog = OpenWindow();
    HWND target = GetFocus();
    if (target == nullptr || (target != dialog && IsChild(dialog, target) == FALSE)) {
        target = GetDlgItem(dialog, IDC_HISTORY_ROWS);
    }
    // Posted, not sent, so that the keys pass through the message loop, where dialog keys are
    // turned into commands. The window is therefore still open when this returns and closes once
    // the loop runs.
    PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 1);
    // The low 1 is the repeat count; the two top bits, key was down and key is being released, are
    // set in every WM_KEYUP.
    PostMessageA(target, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001));
}

int HistoryWindowProbe::ShownWindows() {
    int shown = 0;
    // Covers only the calling thread's windows, so it has to be called on the thread that made the
    // dialog. "#32770" is the window class of Windows dialogs.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM count) -> BOOL {
            char className[16] = {};
            if (IsWindowVisible(window) != FALSE && GetClassNameA(window, className, sizeof className) > 0 &&
                std::string_view(className) == "#32770" && WindowText(window) == kCaption) {
                ++*reinterpret_cast<int*>(count);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    return shown;
}

}  // namespace ForTesting

}  // namespace tovrin::app
