// tovrin.exe at 96, 120 and 144 pixels per inch under Wine (its LogPixels
// setting): the window opens at its designed place with the client size and
// the text box of the scaling rule, stores the resolution it ran at, and
// comes back to the same place and size run after run.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "ui/Fonts.h"
#include "tests/win32/ProgramHarness.h"

namespace tovrin::testing {
namespace {

constexpr const char* kSettingsKey = "Software\\tovrin";
constexpr const char* kFormKey = "Software\\tovrin\\TForm1";
// Where Wine keeps the screen's logical resolution for the user.
constexpr const char* kDesktopKey = "Control Panel\\Desktop";
constexpr DWORD kWineDefaultPixelsPerInch = 96;
constexpr int kRuns = 3;

// The layout at the design resolution.
constexpr int kLeft = 243;
constexpr int kTop = 327;
constexpr int kClientWidth = 181;
constexpr int kClientHeight = 23;
constexpr RECT kMemo{0, 0, 97, 19};

// The screen's resolution for the programs started while it lives; 96 again after.
class ScreenResolution {
public:
    explicit ScreenResolution(DWORD pixelsPerInch) { SetRegistryDword(kDesktopKey, "LogPixels", pixelsPerInch); }
    ~ScreenResolution() { SetRegistryDword(kDesktopKey, "LogPixels", kWineDefaultPixelsPerInch); }
    ScreenResolution(const ScreenResolution&) = delete;
    ScreenResolution& operator=(const ScreenResolution&) = delete;
};

RECT ChildRect(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

class DpiTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey); }
    Winsock winsock;
};

TEST_P(DpiTest, DesignedPlaceScaledSizeStoredResolutionAndNoDrift) {
    const int pixelsPerInch = GetParam();
    const ScreenResolution screen(static_cast<DWORD>(pixelsPerInch));
    LoopbackAddressService service("192.0.2.44\r\n");
    SetRegistryString(kSettingsKey, "ServiceHost", service.HostAndPort());
    // m of the rule: the height of "0" in the window font at this resolution.
    const int m = ui::TextHeightAt(pixelsPerInch);
    if (pixelsPerInch > ui::kDesignPixelsPerInch) {
        EXPECT_GT(m, ui::kDesignTextHeight) << "a larger font at a finer screen";
    }

    std::string firstPlacement;
    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        StartedProgram tovrin(WindowsPath(TOVRIN_EXECUTABLE));
        HWND window = nullptr;
        ASSERT_TRUE(Eventually([&] { return (window = tovrin.MainWindow()) != nullptr; }))
            << "no window showed: " << tovrin.DescribeBoxes();
        RECT outer{};
        GetWindowRect(window, &outer);
        EXPECT_EQ(outer.left, kLeft);
        EXPECT_EQ(outer.top, kTop);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, ui::ScaleCoordinate(kClientWidth, m));
        EXPECT_EQ(client.bottom, ui::ScaleCoordinate(kClientHeight, m));
        const RECT memo = ChildRect(MemoOf(window));
        EXPECT_EQ(Describe(memo), Describe(RECT{ui::ScaleCoordinate(kMemo.left, m), ui::ScaleCoordinate(kMemo.top, m),
                                                ui::ScaleCoordinate(kMemo.right, m),
                                                ui::ScaleCoordinate(kMemo.bottom, m)}));

        PostMessageA(window, WM_CLOSE, 0, 0);
        ASSERT_EQ(tovrin.ExitCode(), 0);
        EXPECT_EQ(RegistryString(kFormKey, "PixelsPerInch"), std::to_string(pixelsPerInch));
        const std::string placement = RegistryString(kFormKey, "NormPos");
        EXPECT_EQ(placement, std::to_string(kLeft) + "," + std::to_string(kTop) + "," +
                                 std::to_string(outer.right) + "," + std::to_string(outer.bottom));
        if (run == 1) firstPlacement = placement;
        EXPECT_EQ(placement, firstPlacement) << "the same place and size every run";
    }
}

INSTANTIATE_TEST_SUITE_P(LogPixels, DpiTest, ::testing::Values(96, 120, 144),
                         [](const ::testing::TestParamInfo<int>& test) { return std::to_string(test.param) + "dpi"; });

}  // namespace
}  // namespace tovrin::testing
