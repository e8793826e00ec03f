// The hooks on a window's messages the layer is made with, the common
// controls' as SubclassFunctions.h finds them, on plain windows of a class of
// the test's: the newest hook first, each handing on to the one before it and
// the last to the window's procedure; a hook that removes itself while it
// runs; a message sent from inside a hook; the window's procedure put back
// once no hook is left; and every hook gone with the window.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "ui/win32/SubclassFunctions.h"

namespace tovrin::ui::win32 {
namespace {

constexpr UINT kProbe = WM_APP + 1;
constexpr UINT kInner = WM_APP + 2;

// What each procedure saw, in order: "A:probe", "window:probe"...
std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
}

std::string NameOf(UINT message) {
    switch (message) {
        case kProbe: return "probe";
        case kInner: return "inner";
        case WM_NCDESTROY: return "ncdestroy";
        default: return "";
    }
}

void Note(const char* who, UINT message) {
    const std::string name = NameOf(message);
    if (!name.empty()) Seen().push_back(std::string(who) + ":" + name);
}

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Note("window", message);
    if (message == kProbe) return 7;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Hooks named by their data: 'A', 'B'... Behaviours by id.
enum Behaviour : UINT_PTR { kHandOn = 1, kAnswer = 2, kRemoveSelf = 3, kSendInner = 4 };

LRESULT CALLBACK Hook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
    const char name[] = {static_cast<char>(data), '\0'};
    Note(name, message);
    if (message == kProbe) {
        if (id == kAnswer) return 40;
        if (id == kRemoveSelf) {
            EXPECT_TRUE(RemoveSubclass(hwnd, Hook, id));
        }
        if (id == kSendInner) SendMessageW(hwnd, kInner, 0, 0);
    }
    return CallNextSubclass(hwnd, message, wParam, lParam);
}

class SubclassFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const ATOM registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = WindowProcedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"TovrinSubclassTest";
            return RegisterClassW(&windowClass);
        }();
        ASSERT_NE(registered, 0);
        window_ = CreateWindowExW(0, L"TovrinSubclassTest", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        Seen().clear();
    }
    void TearDown() override {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    }

    LRESULT Probe() {
        Seen().clear();
        return SendMessageW(window_, kProbe, 0, 0);
    }

    HWND window_ = nullptr;
};

TEST_F(SubclassFunctionsTest, TheNewestHookIsAskedFirstAndEachHandsOn) {
    ASSERT_TRUE(AddSubclass(window_, Hook, kHandOn, 'A'));
    ASSERT_TRUE(AddSubclass(window_, Hook, kAnswer, 'B'));
    ASSERT_TRUE(AddSubclass(window_, Hook, kHandOn, 'C')) << "the same procedure and id: only its data changes";
    EXPECT_EQ(Probe(), 40);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"B:probe"})) << "B answers; the one before it is not asked";

    ASSERT_TRUE(RemoveSubclass(window_, Hook, kAnswer));
    EXPECT_FALSE(RemoveSubclass(window_, Hook, kAnswer)) << "gone already";
    EXPECT_EQ(Probe(), 7);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"C:probe", "window:probe"}));
}

TEST_F(SubclassFunctionsTest, AHookThatRemovesItselfStillHandsThatMessageOn) {
    ASSERT_TRUE(AddSubclass(window_, Hook, kHandOn, 'A'));
    ASSERT_TRUE(AddSubclass(window_, Hook, kRemoveSelf, 'R'));
    EXPECT_EQ(Probe(), 7);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"R:probe", "A:probe", "window:probe"}));
    EXPECT_EQ(Probe(), 7);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"A:probe", "window:probe"}));
}

TEST_F(SubclassFunctionsTest, AMessageSentFromInsideAHookGoesAlongTheWholeChain) {
    ASSERT_TRUE(AddSubclass(window_, Hook, kHandOn, 'A'));
    ASSERT_TRUE(AddSubclass(window_, Hook, kSendInner, 'S'));
    EXPECT_EQ(Probe(), 7);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"S:probe", "S:inner", "A:inner", "window:inner", "A:probe",
                                                "window:probe"}));
}

TEST_F(SubclassFunctionsTest, TheWindowsProcedureComesBackWithTheLastHookGone) {
    const LONG_PTR own = GetWindowLongPtrW(window_, GWLP_WNDPROC);
    ASSERT_TRUE(AddSubclass(window_, Hook, kHandOn, 'A'));
    ASSERT_TRUE(AddSubclass(window_, Hook, kRemoveSelf, 'R'));
    EXPECT_NE(GetWindowLongPtrW(window_, GWLP_WNDPROC), own);
    EXPECT_EQ(Probe(), 7);  // R goes while it runs
    ASSERT_TRUE(RemoveSubclass(window_, Hook, kHandOn));
    EXPECT_EQ(GetWindowLongPtrW(window_, GWLP_WNDPROC), own);
    EXPECT_EQ(Probe(), 7);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"window:probe"}));
    EXPECT_TRUE(AddSubclass(window_, Hook, kHandOn, 'A')) << "and the window can be hooked again";
}

TEST_F(SubclassFunctionsTest, EveryHookSeesTheWindowGoAndGoesWithIt) {
    ASSERT_TRUE(AddSubclass(window_, Hook, kHandOn, 'A'));
    ASSERT_TRUE(AddSubclass(window_, Hook, kSendInner, 'S'));
    Seen().clear();
    ASSERT_TRUE(DestroyWindow(window_));
    EXPECT_EQ(Seen(), (std::vector<std::string>{"S:ncdestroy", "A:ncdestroy", "window:ncdestroy"}));
    EXPECT_FALSE(RemoveSubclass(window_, Hook, kHandOn));
    window_ = nullptr;
}

TEST_F(SubclassFunctionsTest, NoWindowNoHook) {
    EXPECT_FALSE(AddSubclass(nullptr, Hook, kHandOn, 'A'));
    EXPECT_FALSE(RemoveSubclass(window_, Hook, kHandOn));
}

// Its messages would come on its own thread, where this thread's hooks are not.
TEST_F(SubclassFunctionsTest, AnotherThreadsWindowIsNotHooked) {
    HWND theirs = nullptr;
    std::thread([&theirs] {
        theirs = CreateWindowExW(0, L"TovrinSubclassTest", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(theirs, nullptr);
        std::thread([theirs] { EXPECT_FALSE(AddSubclass(theirs, Hook, kHandOn, 'A')); }).join();
        EXPECT_TRUE(AddSubclass(theirs, Hook, kHandOn, 'A')) << "but on its own thread it is";
        EXPECT_TRUE(DestroyWindow(theirs));
    }).join();
}

}  // namespace
}  // namespace tovrin::ui::win32
