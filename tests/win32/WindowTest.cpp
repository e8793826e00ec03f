// The Windows window layer on a real desktop (Wine on Xvfb): the application's
// hidden window, the tool window with the main window's layout, its controls
// and fonts at 96 pixels per inch, the placement record, and the close
// sequence at the end of the session.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/TerminationRequest.h"
#include "platform/TerminationTestSeam.h"
#include "ui/Accessibility.h"
#include "ui/Application.h"
#include "ui/CommandLine.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/Form.h"
#include "ui/UiTestSeam.h"
#include "ui/win32/Win32Window.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/UnderWine.h"
#include "tests/support/win32/AccessibleText.h"

namespace tovrin::ui {
namespace {

using platform::TerminationRequest;

// The main window's layout at the design resolution.
constexpr int kLeft = 243;
constexpr int kTop = 327;
constexpr int kClientWidth = 181;
constexpr int kClientHeight = 23;

using test::PumpUntil;
using test::UnderWine;

// The test program's application object, made by its main.
TApplication& Application() { return *TApplication::Instance(); }

// Handles what is waiting in the queue, as the loop would. (Under Wine a
// window manager on the X server has its say in a window's state, and it
// answers when it gets to it: what waits for it pumps until it has.)
void Pump() { test::PumpPending(); }

std::string ClassOf(HWND hwnd) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

std::string TextOf(HWND hwnd) {
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// A control's rectangle in its form's client coordinates.
RECT ClientRectOf(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

LOGFONTA FontOf(HWND control) {
    LOGFONTA font{};
    const auto handle = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    GetObjectA(handle, sizeof font, &font);
    return font;
}

// The main window as the program lays it out, built from the window layer's parts.
struct MainWindowLayout {
    MainWindowLayout()
        : label2(form, {110, 10, 15, 12}, "min", kDesignTextHeight, kDesignPixelsPerInch),
          label1(form, {104, 0, 26, 12}, "Odśw.", kDesignTextHeight, kDesignPixelsPerInch),
          memo(form, {0, 0, 97, 19}, kDesignTextHeight, kDesignPixelsPerInch),
          period(form, {136, 0, 41, 21}, kDesignTextHeight, kDesignPixelsPerInch) {
        form.SetCaption("Tovrin");
        form.SetPosition(kLeft, kTop);
        form.SetClientSize(kClientWidth, kClientHeight);
        memo.SetText("Memo\r\n");
        period.SetText("5");
        SetAccessibleText(memo.Widget(), "Public IP address", "The reply");
        SetAccessibleText(period.Widget(), "Refresh period in minutes", "Minutes");
        SetLabelFor(label1, period.Widget());
        SetLabelFor(label2, period.Widget());
    }
    TForm form;
    TLabel label2;
    TLabel label1;
    TMemo memo;
    TEdit period;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application().SetTitle("Tovrin");
        platform::ForTesting::TerminationProbe::Reset();
    }
    void TearDown() override {
        ForTesting::ClearMainForm();
        platform::ForTesting::TerminationProbe::Reset();
        Pump();
    }
};

TEST_F(WindowTest, TheScreenIsAtTheDesignResolution) {
    // Wine's default; the layout values below hold at it.
    ASSERT_EQ(ScreenPixelsPerInch(), 96);
    EXPECT_EQ(TextHeightAt(96), kDesignTextHeight) << "nothing scales at 96 pixels per inch";
}

TEST_F(WindowTest, ApplicationWindowStandsForTheProgramInTheTaskbar) {
    MainWindowLayout window;
    const HWND form = window.form.Widget();
    const HWND application = GetWindow(form, GW_OWNER);
    ASSERT_NE(application, nullptr) << "the main window is owned";
    EXPECT_EQ(ClassOf(application), "TApplication");
    EXPECT_EQ(TextOf(application), "Tovrin") << "its caption is the title";
    EXPECT_EQ(Application().Title(), "Tovrin");
    const auto style = static_cast<DWORD>(GetWindowLongA(application, GWL_STYLE));
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
              static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(application, GWL_EXSTYLE)) & WS_EX_TOOLWINDOW, 0u)
        << "it has the taskbar button";
    RECT rect{};
    GetWindowRect(application, &rect);
    EXPECT_EQ(rect.right - rect.left, 0);
    EXPECT_EQ(rect.bottom - rect.top, 0);
    const HMENU menu = GetSystemMenu(application, FALSE);
    ASSERT_NE(menu, nullptr);
    for (const UINT command : {SC_MAXIMIZE, SC_SIZE, SC_MOVE}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(GetMenuState(menu, command, MF_BYCOMMAND), static_cast<UINT>(-1)) << "no such entry";
    }
    EXPECT_NE(GetMenuState(menu, SC_MINIMIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
    // The icon is the program's own, 32 by 32.
    const auto icon = reinterpret_cast<HICON>(SendMessageA(application, WM_GETICON, ICON_BIG, 0));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, LoadIconA(GetModuleHandleA(nullptr), "MAINICON")) << "MAINICON is linked in";
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 32);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
}

TEST_F(WindowTest, MainWindowIsAFixedToolWindowWithItsDesignedPlaceAndSize) {
    MainWindowLayout window;
    const HWND form = window.form.Widget();
    EXPECT_EQ(TextOf(form), "Tovrin");
    EXPECT_EQ(window.form.Caption(), "Tovrin");
    const auto style = static_cast<DWORD>(GetWindowLongA(form, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongA(form, GWL_EXSTYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU)) << "caption, close box";
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u) << "not sizeable, no other boxes";
    EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0u) << "small caption, no taskbar button of its own";
    EXPECT_FALSE(IsWindowVisible(form)) << "created hidden";
    EXPECT_EQ(window.form.Left(), kLeft);
    EXPECT_EQ(window.form.Top(), kTop);
    EXPECT_EQ(window.form.ClientWidth(), kClientWidth);
    EXPECT_EQ(window.form.ClientHeight(), kClientHeight);
    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, kClientWidth);
    EXPECT_EQ(client.bottom, kClientHeight);
    // The outer size is the client area plus the tool window's frame.
    RECT outer{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    EXPECT_EQ(window.form.Width(), outer.right - outer.left);
    EXPECT_EQ(window.form.Height(), outer.bottom - outer.top);
    EXPECT_GT(window.form.Height(), kClientHeight) << "a caption bar";
    // The background is the button face.
    EXPECT_EQ(GetClassLongPtrA(form, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
}

TEST_F(WindowTest, ControlsStandAtTheirDesignedRectanglesWithTheirFonts) {
    MainWindowLayout window;
    struct Case {
        const char* name;
        HWND hwnd;
        const char* className;
        RECT rect;  // for the labels: left and top only, they size to their captions
        LONG fontHeight;
        const char* face;
    };
    const Case cases[] = {
        {"Memo", window.memo.Widget(), "Edit", {0, 0, 97, 19}, -11, "MS Sans Serif"},
        {"OkresE", window.period.Widget(), "Edit", {136, 0, 177, 21}, -11, "MS Sans Serif"},
        {"Label1", window.label1.Widget(), "Static", {104, 0, 0, 0}, -9, "Arial"},
        {"Label2", window.label2.Widget(), "Static", {110, 10, 0, 0}, -9, "Arial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetParent(c.hwnd), window.form.Widget());
        EXPECT_EQ(ClassOf(c.hwnd), c.className);
        const RECT rect = ClientRectOf(c.hwnd);
        EXPECT_EQ(rect.left, c.rect.left);
        EXPECT_EQ(rect.top, c.rect.top);
        if (c.rect.right != 0) {
            EXPECT_EQ(rect.right, c.rect.right);
            EXPECT_EQ(rect.bottom, c.rect.bottom);
        }
        const LOGFONTA font = FontOf(c.hwnd);
        EXPECT_EQ(font.lfHeight, c.fontHeight);
        EXPECT_STREQ(font.lfFaceName, c.face);
    }
    // Each label is as wide and as high as its caption in its font.
    for (const TLabel* label : {&window.label1, &window.label2}) {
        const HWND hwnd = label->Widget();
        wchar_t caption[32] = {};
        GetWindowTextW(hwnd, caption, 32);
        const HDC dc = GetDC(hwnd);
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &extent);
        ReleaseDC(hwnd, dc);
        const RECT rect = ClientRectOf(hwnd);
        EXPECT_EQ(rect.right - rect.left, extent.cx);
        EXPECT_EQ(rect.bottom - rect.top, extent.cy);
        EXPECT_GT(extent.cx, 0);
    }
    wchar_t caption[32] = {};
    GetWindowTextW(window.label1.Widget(), caption, 32);
    EXPECT_STREQ(caption, L"Odśw.") << "the caption keeps its letters";
    // The memo wraps words and shows no scroll bars; the period box is one line.
    const auto memoStyle = static_cast<DWORD>(GetWindowLongA(window.memo.Widget(), GWL_STYLE));
    EXPECT_NE(memoStyle & ES_MULTILINE, 0u);
    EXPECT_NE(memoStyle & ES_WANTRETURN, 0u);
    EXPECT_EQ(memoStyle & (ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL), 0u);
    const auto periodStyle = static_cast<DWORD>(GetWindowLongA(window.period.Widget(), GWL_STYLE));
    EXPECT_EQ(periodStyle & ES_MULTILINE, 0u);
    for (const HWND box : {window.memo.Widget(), window.period.Widget()}) {
        EXPECT_NE(static_cast<DWORD>(GetWindowLongA(box, GWL_STYLE)) & WS_TABSTOP, 0u);
        EXPECT_NE(static_cast<DWORD>(GetWindowLongA(box, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE, 0u) << "sunken border";
    }
    for (const HWND label : {window.label1.Widget(), window.label2.Widget()}) {
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(label, GWL_STYLE)) & WS_TABSTOP, 0u);
    }
    // Label1 lies over Label2 where they overlap, the memo comes before the
    // period box in tab order, and the labels stand just before the box they name.
    std::vector<HWND> order;
    for (HWND child = GetWindow(window.form.Widget(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        order.push_back(child);
    }
    EXPECT_EQ(order, (std::vector<HWND>{window.memo.Widget(), window.label1.Widget(), window.label2.Widget(),
                                        window.period.Widget()}));
    EXPECT_EQ(TextOf(window.memo.Widget()), "Memo\r\n");
    EXPECT_EQ(TextOf(window.period.Widget()), "5");
}

// What a screen reader reads for each box: the name and description the
// program gives it, through Windows' accessibility layer.
TEST_F(WindowTest, BoxesCarryTheirAccessibleNames) {
    MainWindowLayout window;
    if (UnderWine()) {
        // Wine's accessibility layer keeps no annotations; it names a field
        // after the static text just before it, which the labels give the
        // period box, and nothing to the memo.
        EXPECT_EQ(test::AccessibleName(window.period.Widget()), L"min");
        EXPECT_EQ(test::AccessibleName(window.memo.Widget()), L"");
        return;
    }
    EXPECT_EQ(test::AccessibleName(window.memo.Widget()), L"Public IP address");
    EXPECT_EQ(test::AccessibleDescription(window.memo.Widget()), L"The reply");
    EXPECT_EQ(test::AccessibleName(window.period.Widget()), L"Refresh period in minutes");
    EXPECT_EQ(test::AccessibleDescription(window.period.Widget()), L"Minutes");
}

// Wine hands a maximize to the X window manager, and openbox's answer to
// what comes with it (the window's place, its first mapping) now and then
// reaches Wine after the maximize, which Wine then takes for the window's new
// state; Windows maximizes the window itself. At the maximized first show
// (about one start in twenty, here) the window is then a normal window as
// large as the screen, at whatever place.
testing::AssertionResult IsAScreenSizedNormalWindow(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    const bool normal = IsZoomed(window) == FALSE && IsIconic(window) == FALSE;
    const bool screenSized = rect.right - rect.left == GetSystemMetrics(SM_CXSCREEN) &&
                             rect.bottom - rect.top == GetSystemMetrics(SM_CYSCREEN);
    if (normal && screenSized) return testing::AssertionSuccess();
    return testing::AssertionFailure() << (normal ? "normal" : "not normal") << ", at " << rect.left << ","
                                       << rect.top << " " << rect.right - rect.left << "x" << rect.bottom - rect.top
                                       << " on a screen of " << GetSystemMetrics(SM_CXSCREEN) << "x"
                                       << GetSystemMetrics(SM_CYSCREEN);
}

// The placement record round trip, as the form storage uses it: what is set
// is what Windows reports back, with the window's own size kept.
struct PlacementCase {
    const char* name;
    int showCmd;
    int reportedShowCmd;
};

// What a shown window reports after a placement: its record and state, and its own size.
struct Placed {
    WindowPlacement placement;
    WindowState state;
    int left;
    int top;
    int width;
    int height;
};

Placed PlaceAShownWindow(const PlacementCase& c) {
    MainWindowLayout window;
    window.form.Show();
    Pump();
    const int width = window.form.Width();
    const int height = window.form.Height();
    WindowPlacement wanted;
    wanted.showCmd = c.showCmd;
    wanted.minPosition = {-32000, -32000};
    wanted.maxPosition = {-1, -1};
    // Right and bottom ask for another size, which a fixed window does not take.
    wanted.normalPosition = {100, 200, 100 + width + 40, 200 + height + 10};
    window.form.SetPlacement(wanted);
    PumpUntil([&] { return window.form.GetPlacement().showCmd == c.reportedShowCmd; });
    return {window.form.GetPlacement(), window.form.State(), window.form.Left(), window.form.Top(), width, height};
}

class PlacementTest : public WindowTest, public ::testing::WithParamInterface<PlacementCase> {};

// What Wine reports when openbox's answer to the move that comes with a
// placement reached it after the maximize, and it took that answer for the
// window's state: the maximize lost (a normal window, at its normal place
// with its own size or as large as the screen), the screen-sized rectangle
// taken for the normal one, or the normal place taken for the maximized one.
testing::AssertionResult IsWinesRaceWithTheWindowManager(const Placed& got) {
    const WindowPlacement& p = got.placement;
    const bool lost = p.showCmd == kShowNormal && got.state == WindowState::Normal;
    const bool screenSizedNormal = p.normalPosition.Width() == GetSystemMetrics(SM_CXSCREEN) &&
                                   p.normalPosition.Height() == GetSystemMetrics(SM_CYSCREEN);
    const bool maximizedAtTheNormalPlace = p.maxPosition == Point{p.normalPosition.left, p.normalPosition.top};
    if (lost || screenSizedNormal || maximizedAtTheNormalPlace) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "showCmd " << p.showCmd << ", normal " << p.normalPosition.left << ","
                                       << p.normalPosition.top << " " << p.normalPosition.Width() << "x"
                                       << p.normalPosition.Height() << ", maximized at " << p.maxPosition.x << ","
                                       << p.maxPosition.y;
}

TEST_P(PlacementTest, SetThenGet) {
    const PlacementCase& c = GetParam();
    Placed got = PlaceAShownWindow(c);
    const Rect normal{100, 200, 100 + got.width, 200 + got.height};
    const Point noMaximizedPlace{-1, -1};
    if (c.reportedShowCmd == kShowMaximized && UnderWine() &&
        (got.placement.showCmd != kShowMaximized || got.placement.normalPosition != normal ||
         got.placement.maxPosition != noMaximizedPlace)) {
        // Wine's race with the window manager: a few runs in a hundred, here.
        EXPECT_TRUE(IsWinesRaceWithTheWindowManager(got));
        // A window placed anew is placed as on Windows, and a maximize that
        // does nothing fails here.
        got = PlaceAShownWindow(c);
    }
    EXPECT_EQ(got.placement.showCmd, c.reportedShowCmd);
    EXPECT_EQ(got.placement.normalPosition, normal);
    EXPECT_EQ(got.placement.maxPosition, noMaximizedPlace);
    switch (c.reportedShowCmd) {
        case kShowMinimized: EXPECT_EQ(got.state, WindowState::Minimized); break;
        case kShowMaximized: EXPECT_EQ(got.state, WindowState::Maximized); break;
        default:
            EXPECT_EQ(got.state, WindowState::Normal);
            EXPECT_EQ(got.left, 100);
            EXPECT_EQ(got.top, 200);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(ShowCommands, PlacementTest,
                         ::testing::Values(PlacementCase{"Normal", kShowNormal, kShowNormal},
                                           PlacementCase{"Maximized", kShowMaximized, kShowMaximized},
                                           PlacementCase{"Minimized", kShowMinimized, kShowMinimized}),
                         [](const ::testing::TestParamInfo<PlacementCase>& test) { return std::string(test.param.name); });

TEST_F(WindowTest, PlacementOfAHiddenWindowMovesItAndKeepsItHidden) {
    MainWindowLayout window;
    WindowPlacement placement = window.form.GetPlacement();
    EXPECT_EQ(placement.normalPosition.left, kLeft);
    EXPECT_EQ(placement.normalPosition.top, kTop);
    placement.showCmd = kShowHide;
    placement.normalPosition = {100, 200, 101, 201};
    window.form.SetPlacement(placement);
    EXPECT_FALSE(window.form.Visible());
    EXPECT_EQ(window.form.Left(), 100);
    EXPECT_EQ(window.form.Top(), 200);
    EXPECT_EQ(window.form.ClientWidth(), kClientWidth) << "the size stays";
    // The show puts it where the placement said. (Shown maximized instead,
    // the window sometimes comes up normal under Wine with openbox, at the
    // window manager's own place: the manager's answer to the mapping races
    // with Wine's maximize. Windows has no such race; the maximized first
    // show is in StartupShowTest.)
    window.form.Show();
    EXPECT_TRUE(PumpUntil([&] { return window.form.Visible() && window.form.Left() == 100; }));
    EXPECT_EQ(window.form.Left(), 100);
    EXPECT_EQ(window.form.Top(), 200);
    EXPECT_EQ(window.form.GetPlacement().showCmd, kShowNormal);
}

// Minimizing the program from its taskbar entry takes the main window off
// the screen with it, and restoring brings it back; neither runs the show event.
TEST_F(WindowTest, MinimizingTheProgramHidesTheMainWindowUntilItIsRestored) {
    MainWindowLayout window;
    int shows = 0;
    window.form.OnShow = [&] { ++shows; };
    Application().SetMainForm(window.form);
    window.form.Show();
    ASSERT_TRUE(PumpUntil([&] { return window.form.Visible(); }));
    const HWND application = GetWindow(window.form.Widget(), GW_OWNER);
    ShowWindow(application, SW_SHOWNOACTIVATE);
    EXPECT_FALSE(Application().Minimized());
    ForTesting::ApplicationProbe::Minimize(Application());
    EXPECT_TRUE(PumpUntil([&] { return Application().Minimized() && !window.form.Visible(); }));
    EXPECT_TRUE(IsIconic(application));
    EXPECT_FALSE(window.form.Visible());
    SendMessageA(application, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !Application().Minimized() && window.form.Visible(); }));
    EXPECT_TRUE(window.form.Visible());
    EXPECT_EQ(shows, 1);
    // A minimize posted during a show is taken by the loop once the show is over.
    Application().PostMinimize();
    EXPECT_FALSE(Application().Minimized());
    EXPECT_TRUE(PumpUntil([&] { return Application().Minimized(); }));
    SendMessageA(application, WM_SYSCOMMAND, SC_RESTORE, 0);
    PumpUntil([&] { return window.form.Visible(); });
    ShowWindow(application, SW_HIDE);
}

// Every way of closing runs the close query once; the taskbar's Close reaches
// the main window through the application's window.
TEST_F(WindowTest, TaskbarCloseRunsTheCloseQueryOfTheMainWindow) {
    MainWindowLayout window;
    int queries = 0;
    window.form.OnCloseQuery = [&](bool&) { ++queries; };
    Application().SetMainForm(window.form);
    window.form.Show();
    Pump();
    SendMessageA(GetWindow(window.form.Widget(), GW_OWNER), WM_CLOSE, 0, 0);
    EXPECT_EQ(queries, 1);
    EXPECT_FALSE(window.form.Visible());
    MSG quit{};
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the loop is told to end";
}

// Log-off: Windows asks every top-level window whether the session may end,
// then tells them, one after the other, that it ends. The query runs the
// close query (the settings are saved then: the process may be ended any
// time after the answer); the notice ends the loop, and the run ends without
// a second close query, also when the loop ends before the main window has
// had its notice.
class EndOfSessionTest : public WindowTest, public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(EndOfSessionTest, RunsTheCloseQueryOnceAndEndsTheRun) {
    MainWindowLayout window;
    int queries = 0;
    int destroys = 0;
    window.form.OnCloseQuery = [&](bool&) { ++queries; };
    window.form.OnDestroy = [&] { ++destroys; };
    Application().SetMainForm(window.form);
    window.form.Show();
    Pump();
    const HWND form = window.form.Widget();
    const HWND application = GetWindow(form, GW_OWNER);
    for (const HWND hwnd : {application, form}) {
        EXPECT_EQ(SendMessageA(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE) << "the answer is yes";
    }
    EXPECT_EQ(queries, 1);
    for (const int which : GetParam()) {
        SendMessageA(which == 0 ? application : form, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    }
    EXPECT_TRUE(TerminationRequest::Requested());
    EXPECT_EQ(Application().Run(), 0);
    EXPECT_EQ(queries, 1) << "no second close query";
    window.form.Destroy();
    EXPECT_EQ(destroys, 1);
}

// 0 is the application's window, 1 the main window.
INSTANTIATE_TEST_SUITE_P(NoticeOrder, EndOfSessionTest,
                         ::testing::Values(std::vector<int>{0, 1}, std::vector<int>{1, 0}, std::vector<int>{0}));

TEST_F(WindowTest, CalledOffEndOfSessionLeavesTheProgramRunning) {
    MainWindowLayout window;
    int queries = 0;
    window.form.OnCloseQuery = [&](bool&) { ++queries; };
    Application().SetMainForm(window.form);
    window.form.Show();
    Pump();
    const HWND form = window.form.Widget();
    EXPECT_EQ(SendMessageA(form, WM_QUERYENDSESSION, 0, 0), TRUE);
    SendMessageA(GetWindow(form, GW_OWNER), WM_ENDSESSION, FALSE, 0);
    SendMessageA(form, WM_ENDSESSION, FALSE, 0);
    EXPECT_FALSE(TerminationRequest::Requested());
    EXPECT_TRUE(window.form.Visible());
    MSG quit{};
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // A later close is a close of its own, with its own close query.
    window.form.Close();
    EXPECT_EQ(queries, 2);
}

// The show value that the starting process puts into the start-up
// information: the test runs a copy of itself with it, and the copy runs the
// application's loop with the main window and reports what it saw.
constexpr const char* kStartupShowVariable = "TOVRIN_TEST_STARTUP_SHOW";

// Runs in the started copy only.
TEST_F(WindowTest, StartupShowChild) {
    char value[16] = {};
    if (GetEnvironmentVariableA(kStartupShowVariable, value, sizeof value) == 0) GTEST_SKIP() << "run by StartupShow";
    const int show = std::stoi(value);
    MainWindowLayout window;
    TApplication& application = Application();
    const HWND applicationWindow = GetWindow(window.form.Widget(), GW_OWNER);
    application.SetMainForm(window.form);
    int shows = 0;
    bool iconicAtShow = true;
    window.form.OnShow = [&] {
        ++shows;
        iconicAtShow = IsIconic(applicationWindow) != FALSE;
        EXPECT_FALSE(window.form.Visible()) << "the show event runs while the window is hidden";
    };
    // Thread timers, run by the loop: first a look at the program as it
    // started, then (for a minimized start) the user's restore from the
    // taskbar, then the close.
    static std::function<void()> step;
    int stage = 0;
    step = [&] {
        switch (stage++) {
            case 0:
                if (show == SW_SHOWMINNOACTIVE) {
                    EXPECT_TRUE(IsIconic(applicationWindow)) << "the taskbar entry is minimized";
                    EXPECT_FALSE(window.form.Visible());
                    EXPECT_EQ(shows, 0) << "no show before the restore";
                    SendMessageA(applicationWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
                } else if (show == SW_SHOWMAXIMIZED && IsZoomed(window.form.Widget()) == FALSE && UnderWine()) {
                    EXPECT_TRUE(IsWindowVisible(applicationWindow));
                    EXPECT_TRUE(IsAScreenSizedNormalWindow(window.form.Widget()))
                        << "Wine's resize in place of the maximize";
                } else {
                    EXPECT_TRUE(IsWindowVisible(applicationWindow));
                    EXPECT_EQ(IsZoomed(window.form.Widget()) != FALSE, show == SW_SHOWMAXIMIZED);
                }
                break;
            case 1:
                EXPECT_EQ(shows, 1);
                EXPECT_FALSE(iconicAtShow);
                EXPECT_TRUE(window.form.Visible());
                EXPECT_FALSE(IsIconic(applicationWindow));
                window.form.Close();
                break;
            default: break;
        }
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) { step(); });
    EXPECT_EQ(application.Run(), 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(stage, 2) << "the run ended with the close";
}

class StartupShowTest : public ::testing::TestWithParam<int> {};

TEST_P(StartupShowTest, IsHonouredAtTheFirstShow) {
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
    std::string commandLine = std::string("\"") + path + "\" --gtest_filter=WindowTest.StartupShowChild";
    SetEnvironmentVariableA(kStartupShowVariable, std::to_string(GetParam()).c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(GetParam());
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessA(path, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(kStartupShowVariable, nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u) << "the copy's checks failed; its output is above";
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

INSTANTIATE_TEST_SUITE_P(ShowValues, StartupShowTest,
                         ::testing::Values(SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE, SW_SHOWDEFAULT));

TEST(CommandLineTest, AnswersHelpAndVersionAndNothingElse) {
    struct Case {
        std::vector<const char*> arguments;
        const char* starts;  // none: the window starts
    };
    const Case cases[] = {
        {{"tovrin.exe"}, nullptr},
        {{"tovrin.exe", "--help"}, "Usage: tovrin [options]\nShows it.\n\nOptions:\n"},
        {{"tovrin.exe", "-h"}, "Usage: tovrin [options]\n"},
        {{"tovrin.exe", "/?"}, "Usage: tovrin [options]\n"},
        {{"tovrin.exe", "--version"}, "tovrin 1.0\n"},
        {{"tovrin.exe", "-v"}, "tovrin 1.0\n"},
        {{"tovrin.exe", "--other", "word"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "(none)");
        const auto answer = CommandLineAnswer(static_cast<int>(c.arguments.size()), c.arguments.data(), "tovrin",
                                              "1.0", "Shows it.");
        if (c.starts == nullptr) {
            EXPECT_FALSE(answer.has_value());
            continue;
        }
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->rfind(c.starts, 0), 0u) << *answer;
        if (std::string(c.starts).starts_with("Usage")) {
            EXPECT_NE(answer->find("--version"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace tovrin::ui
