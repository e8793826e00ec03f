// The main window's remembered placement on a real X server with a real
// window manager (openbox), which frames the window, maps it when it likes
// and carries out minimize and maximize requests itself. What the window
// manager made of the window is read back from the X server with xprop.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/ErrorDisplay.h"
#include "app/fMain.h"
#include "ui/Application.h"
#include "ui/Fonts.h"
#include "ui/MessageBox.h"
#include "ui/UiTestSeam.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ScratchFolder.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;
using settings::ForTesting::StoreProbe;

constexpr const char* kKey = "Software\\tovrin";
constexpr const char* kSection = "TForm1";

// A property of a window as the X server holds it, in xprop's words.
std::string WindowProperty(const QWidget& widget, const char* property) {
    const std::string command =
        "xprop -id " + std::to_string(widget.winId()) + " " + property + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return {};
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) text += buffer;
    return text;
}

// The window manager has iconified the window (ICCCM WM_STATE).
bool Iconic(const QWidget& widget) {
    return WindowProperty(widget, "WM_STATE").find("window state: Iconic") != std::string::npos;
}

// The window manager has mapped the window in the normal state.
bool NormalOnScreen(const QWidget& widget) {
    return WindowProperty(widget, "WM_STATE").find("window state: Normal") != std::string::npos;
}

bool Maximized(const QWidget& widget) {
    const std::string state = WindowProperty(widget, "_NET_WM_STATE");
    return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
           state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}

// The frame the window manager put around the window: left, right, top, bottom.
std::string FrameExtents(const QWidget& widget) {
    const std::string text = WindowProperty(widget, "_NET_FRAME_EXTENTS");
    const auto at = text.find(" = ");
    return at == std::string::npos ? std::string() : text.substr(at + 3, text.find('\n', at) - at - 3);
}

// The resolution the server was started with, as the test script was asked for it.
int ExpectedPixelsPerInch() {
    const char* dpi = std::getenv("TOVRIN_TEST_DPI");
    return dpi != nullptr && *dpi != '\0' ? std::atoi(dpi) : 96;
}

class WindowManagerPlacementTest : public testing::Test {
protected:
    void SetUp() override {
        InstallErrorDisplay();
        ui::ForTesting::SetModalBoxObserver([this](QWidget& widget) {
            auto& box = static_cast<QMessageBox&>(widget);
            messages.push_back(box.text().toStdString());
            box.done(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        ui::ForTesting::SetModalBoxObserver(nullptr);
        ui::ForTesting::ClearMainForm();
        EXPECT_TRUE(messages.empty()) << messages.front();
    }

    [[nodiscard]] settings::SettingsStore Store() const { return settings::SettingsStore(folder_ / "registry.reg", kKey); }
    void Write(const char* name, const std::string& value) { StoreProbe::WriteString(Store(), kSection, name, value); }
    [[nodiscard]] std::string Read(const char* name) const { return Store().ReadString(kSection, name, "<none>"); }

    // One run of the program's window: shown, left until `settled` holds for
    // the window manager's view of it, then `whileShown`, closed and destroyed.
    void Run(const std::function<bool(const QWidget&)>& settled, const std::function<void(TForm1&)>& whileShown) {
        TForm1 form([this] { return service.Host(); }, SettingsLocation{folder_ / "registry.reg", kKey});
        ui::TApplication::Instance()->SetMainForm(form);
        form.Show();
        const QWidget& widget = *form.Widget();
        EXPECT_TRUE(test::PumpUntil([&] { return settled(widget); }, std::chrono::milliseconds(10000)))
            << "WM_STATE: " << WindowProperty(widget, "WM_STATE");
        // Long enough for a late map by the window manager to undo a state.
        test::PumpFor(std::chrono::milliseconds(300));
        if (whileShown) whileShown(form);
        form.Close();
        ui::ForTesting::ClearMainForm();
    }

    test::ScratchFolder folder_{"wm"};
    test::AddressService service;
    std::vector<std::string> messages;
};

TEST_F(WindowManagerPlacementTest, StoredMinimizedStateEndsMinimizedEveryTime) {
    for (const char* showCmd : {"2", "6", "7"}) {
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(std::string("ShowCmd ") + showCmd + ", run " + std::to_string(run));
            fs::remove(folder_ / "registry.reg");
            Write("ShowCmd", showCmd);
            Run(Iconic, [](TForm1& form) {
                EXPECT_TRUE(Iconic(*form.Widget())) << WindowProperty(*form.Widget(), "WM_STATE");
                EXPECT_TRUE(ui::TApplication::Instance()->Minimized());
            });
            EXPECT_EQ(Read("ShowCmd"), "2");
        }
    }
}

TEST_F(WindowManagerPlacementTest, MinimizedStateSurvivesRunAfterRun) {
    Write("ShowCmd", "2");
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        Run(Iconic, nullptr);
        EXPECT_EQ(Read("ShowCmd"), "2");
    }
}

TEST_F(WindowManagerPlacementTest, StoredMaximizedStateShowsMaximizedWithItsFrameAndKeepsTheNormalPlace) {
    Run(NormalOnScreen, [](TForm1& form) { form.SetPosition(100, 200); });
    const std::string normPos = Read("NormPos");
    ASSERT_EQ(normPos.substr(0, 8), "100,200,");
    Write("ShowCmd", "3");
    std::string extents;
    Run(Maximized, [&](TForm1& form) {
        EXPECT_EQ(form.State(), ui::WindowState::Maximized);
        extents = FrameExtents(*form.Widget());
        EXPECT_GT(form.Height(), form.ClientHeight()) << "the caption bar must stay";
    });
    EXPECT_FALSE(extents.empty());
    EXPECT_NE(extents, "0, 0, 0, 0");
    EXPECT_EQ(Read("ShowCmd"), "3");
    EXPECT_EQ(Read("NormPos"), normPos);
}

TEST_F(WindowManagerPlacementTest, PlaceOffEveryScreenBringsTheWholeFrameBack) {
    for (const char* normPos : {"5000,5000", "-5000,-5000", "5000,-5000", "-5000,5000"}) {
        SCOPED_TRACE(normPos);
        fs::remove(folder_ / "registry.reg");
        Write("NormPos", normPos);
        Run(NormalOnScreen, [](TForm1& form) {
            const QRect frame = form.Widget()->frameGeometry();
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            EXPECT_GT(frame.height(), form.ClientHeight()) << "framed by the window manager";
            EXPECT_TRUE(screen.contains(frame))
                << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        });
    }
}

// Every coordinate is a screen pixel: the designed place, what is stored and
// what is applied, at whatever resolution the server runs.
TEST_F(WindowManagerPlacementTest, DesignedPlaceIsInScreenPixelsAndComesBackWithoutDrift) {
    const int dpi = ExpectedPixelsPerInch();
    ASSERT_EQ(ui::ScreenPixelsPerInch(), dpi);
    EXPECT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
    std::string first;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        Run(NormalOnScreen, [&](TForm1& form) {
            EXPECT_EQ(form.Left(), 243);
            EXPECT_EQ(form.Top(), 327);
        });
        EXPECT_EQ(Read("PixelsPerInch"), std::to_string(dpi));
        if (run == 0) first = Read("NormPos");
        EXPECT_EQ(Read("NormPos"), first);
    }
    EXPECT_EQ(first.substr(0, 8), "243,327,");
}

TEST_F(WindowManagerPlacementTest, PlaceStoredAtAnotherResolutionIsNotApplied) {
    const int dpi = ExpectedPixelsPerInch();
    const struct {
        int storedDpi;
        int left;
        int top;
    } cases[] = {
        {dpi, 100, 200},                   // written by a copy at this resolution
        {dpi == 96 ? 120 : 96, 243, 327},  // written at another one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedDpi);
        fs::remove(folder_ / "registry.reg");
        Write("PixelsPerInch", std::to_string(c.storedDpi));
        Write("NormPos", "100,200");
        Run(NormalOnScreen, [&](TForm1& form) {
            EXPECT_EQ(form.Left(), c.left);
            EXPECT_EQ(form.Top(), c.top);
        });
    }
}

}  // namespace
}  // namespace tovrin::app
