// The history as the program keeps it: the real main window and its extras
// under the offscreen platform, made from a settings file with KeepHistory,
// against scripted address services on loopback, the history file in a
// scratch XDG_STATE_HOME.
#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/AddressPage.h"
#include "app/DesktopExtras.h"
#include "app/HistoryStore.h"
#include "app/IPv6Refresh.h"
#include "app/ServiceHost.h"
#include "app/WindowCommands.h"
#include "app/fMain.h"
#include "base/Exception.h"
#include "platform/HistoryFile.h"
#include "ui/Application.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/WindowExtrasFixture.h"

namespace tovrin::app {
namespace {

namespace fs = std::filesystem;
using test::AddressService;
using test::Loopback;
using ui::ForTesting::TrayProbe;

// Puts the real window through a series of refreshes and compares the records they leave in the
// history file. A test writes the settings, builds a Program over them, changes what the scripted
// service answers, and calls Timer1Timer to refresh at a moment of its choosing. History then
// reads the file back without the fields that depend on the clock. The settings must be written
// before the Program is made, or handed to a running one through TakeSwitches. The state folder is
// redirected before the window exists, so the records land in the scratch folder.
constexpr const char* kKeepHistory = "\"KeepHistory\"=dword:00000001\r\n";

// The fields of a record that do not depend on the clock.
struct Seen {
    std::string family;
    // Empty in the first record of a run, which has no earlier address to name.
    std::string oldAddress;
    // Empty when a span without an address starts; the note then holds the reason.
    std::string newAddress;
    std::string note;
    friend bool operator==(const Seen&, const Seen&) = default;
    // Lets a failed comparison print the records in words.
    friend std::ostream& operator<<(std::ostream& out, const Seen& s) {
        return out << s.family << " " << s.oldAddress << " -> " << s.newAddress << " (" << s.note << ")";
    }
};

// Whether `text` has the shape of `pattern`: '9' a digit, '+' a sign, any other character itself.
bool HasShape(const std::string& text, std::string_view pattern) {
    // Equal lengths also keep pattern[i] in range below.
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only the shape counts, not the range: "99:99" fits "+01:00" only if the sign is in the
        // pattern too, and a month of 77 would pass.
        const bool fits = pattern[i] == '9' ? (c >= '0' && c <= '9')
                          : pattern[i] == '+' ? (c == '+' || c == '-')
                                              : c == pattern[i];
        if (!fits) return false;
    }
    return true;
}

class HistoryExtrasTest : public test::WindowExtrasFixture {
protected:
    void SetUp() override {
        WindowExtrasFixture::SetUp();
        // Kept as an optional because a variable that was unset must be unset again, which differs
        // from setting it to an empty text.
        if (const char* before = std::getenv("XDG_STATE_HOME")) stateHomeBefore_ = before;
        ::setenv("XDG_STATE_HOME", state_.Path().c_str(), 1);
    }
    void TearDown() override {
        // Back to the run's scratch folder, never to the user's.
        if (stateHomeBefore_) {
            ::setenv("XDG_STATE_HOME", stateHomeBefore_->c_str(), 1);
        } else {
            ::unsetenv("XDG_STATE_HOME");
        }
        WindowExtrasFixture::TearDown();
    }
    std::optional<std::string> stateHomeBefore_;

    [[nodiscard]] fs::path HistoryFile() const { return state_ / "tovrin" / "history.csv"; }
    // Reads the file anew at each call, so a test can look between two refreshes while the program
    // is still running.
    [[nodiscard]] std::vector<Seen> History() const {
        std::vector<Seen> seen;
        for (const HistoryRecord& r : ReadHistory(HistoryFile())) {
            seen.push_back({r.family, r.oldAddress, r.newAddress, r.note});
        }
        return seen;
    }

    // The window and its commands as the program makes them.
    struct Program {
        explicit Program(HistoryExtrasTest& test, ServiceHostSource serviceHost6 = nullptr)
            : form([&test] { return test.service.Host(); }, test.Location()),
              commands(form, test.Location(), [this](const ChangeNoticeText& n) { notices.push_back(n); },
                       std::move(serviceHost6)) {
            ui::TApplication::Instance()->SetMainForm(form);
        }
        // Needs the extras to exist: Extras() is null while none is switched on, so the tests that
        // call this turn TrayIcon on.
        [[nodiscard]] std::string ToolTip() { return TrayProbe::ToolTip(commands.Extras()->Tray()); }
        // Declared ahead of commands, whose callback appends here, and so destroyed after it. The
        // form likewise comes before the commands that refer to it.
        std::vector<ChangeNoticeText> notices;
        TForm1 form;
        WindowCommands commands;
    };

    AddressService service;

private:
    test::ScratchFolder state_{"state"};
};

TEST_F(HistoryExtrasTest, AddressesChangesAndSpansWithoutOneAreKeptAcrossRuns) {
    WriteApplicationKey(kKeepHistory);
    {
        // The block ends the first run completely before the second one opens the same history.
        Program program(*this);
        program.form.Show();
        program.form.Timer1Timer(nullptr);  // the same address: nothing
        service.SetBody("10.0.0.2\n");
        program.form.Timer1Timer(nullptr);
        service.SetFailing(true);
        // The refresh still throws to its caller, and the record is already in the file by then.
        EXPECT_THROW(program.form.Timer1Timer(nullptr), Exception);
        EXPECT_EQ(History().back(), (Seen{"IPv4", "10.0.0.2", "", "HTTP/1.1 500 Oops."}))
            << "a span's start is written when it starts";
        // A second failure inside the same span adds no record.
        EXPECT_THROW(program.form.Timer1Timer(nullptr), Exception);
        service.SetFailing(false);
        program.form.Timer1Timer(nullptr);  // the span ends, with the same address
        // A reply that is no address does not throw, yet it opens a span just as an error does.
        service.SetBody("<html>login</html>\n");
        program.form.Timer1Timer(nullptr);
        program.form.Timer1Timer(nullptr);
        service.SetBody("10.0.0.3\n");
        program.form.Timer1Timer(nullptr);
    }
    {
        // The service still answers 10.0.0.3. The new run records it with an empty old address,
        // since the last run's address is not carried over.
        Program second(*this);
        second.form.Show();
    }
    // The first run refreshes nine times, at the show and by eight timer calls, and leaves six
    // records; the three repeats leave none.
    const std::vector<Seen> expected = {
        {"IPv4", "", "10.0.0.1", ""},
        {"IPv4", "10.0.0.1", "10.0.0.2", ""},
        {"IPv4", "10.0.0.2", "", "HTTP/1.1 500 Oops."},
        {"IPv4", "10.0.0.2", "10.0.0.2", ""},
        {"IPv4", "10.0.0.2", "", "The service's reply is not an address"},
        {"IPv4", "10.0.0.2", "10.0.0.3", ""},
        {"IPv4", "", "10.0.0.3", ""},  // the first address of the next run
    };
    EXPECT_EQ(History(), expected);
    for (const HistoryRecord& record : ReadHistory(HistoryFile())) {
        EXPECT_TRUE(HasShape(record.utcTime, "9999-99-99T99:99:99Z")) << record.utcTime;
        EXPECT_TRUE(HasShape(record.localTime, "9999-99-99T99:99:99+99:99")) << record.localTime;
        EXPECT_EQ(record.service, "http://" + service.Host() + std::string(kAddressPagePath));
    }
    EXPECT_TRUE(failures.empty()) << "nothing of the history reaches the error display";
}

TEST_F(HistoryExtrasTest, OffNothingIsWrittenAndSwitchedOnTheAddressOfNowComesFirst) {
    WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n");
    Program program(*this);
    program.form.Show();
    service.SetBody("10.0.0.2\n");
    program.form.Timer1Timer(nullptr);
    // Not even the folder is made while the history is off.
    EXPECT_FALSE(fs::exists(HistoryFile().parent_path()));

    WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n" + std::string(kKeepHistory));
    program.commands.TakeSwitches(ReadOptIns(Location()));
    // The record appears with the switch itself, without another refresh, and its old address is
    // empty although the program had already seen 10.0.0.1.
    EXPECT_EQ(History(), (std::vector<Seen>{{"IPv4", "", "10.0.0.2", ""}}));
    service.SetBody("10.0.0.3\n");
    program.form.Timer1Timer(nullptr);
    EXPECT_EQ(History().back(), (Seen{"IPv4", "10.0.0.2", "10.0.0.3", ""}));

    // Handed over directly, with keepHistory left at its default, so the settings file plays no
    // part in switching off.
    program.commands.TakeSwitches(OptIns{.trayIcon = true});
    service.SetBody("10.0.0.4\n");
    program.form.Timer1Timer(nullptr);
    EXPECT_EQ(History().size(), 2u) << "switched off, nothing more";
}

TEST_F(HistoryExtrasTest, AHistoryThatCannotBeWrittenIsToldOnceAndStopsNothing) {
    WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n" + std::string(kKeepHistory));
    // A file where the history's folder would be.
    std::ofstream(HistoryFile().parent_path()) << "in the way";
    Program program(*this);
    program.form.Show();
    service.SetBody("10.0.0.2\n");
    program.form.Timer1Timer(nullptr);
    // Two writes have failed by now, at the show and at the timer, but only one notice came. The
    // assertion also guards the index below.
    ASSERT_EQ(program.notices.size(), 1u);
    EXPECT_EQ(program.notices[0].title, "The history of addresses could not be written");
    const std::string tip = program.ToolTip();
    EXPECT_EQ(tip.substr(0, tip.find('\n')), "10.0.0.2");
    EXPECT_NE(tip.find("\nhistory not written: "), std::string::npos) << tip;
    EXPECT_TRUE(failures.empty()) << "no box";

    // With the obstacle gone the next record can make the folder, and no restart is needed.
    fs::remove(HistoryFile().parent_path());
    service.SetBody("10.0.0.3\n");
    program.form.Timer1Timer(nullptr);
    EXPECT_EQ(program.ToolTip(), "10.0.0.3") << "written again: the line goes";
    EXPECT_EQ(program.notices.size(), 1u);
    // The two records that failed are not made up for: the history begins with the change from
    // 10.0.0.2.
    EXPECT_EQ(History(), (std::vector<Seen>{{"IPv4", "10.0.0.2", "10.0.0.3", ""}}));
}

TEST_F(HistoryExtrasTest, TheIPv6AddressIsKeptWhileShowIPv6IsOn) {
    AddressService service6{Loopback::IPv6};
    service6.SetBody("2001:db8::1\n");
    WriteApplicationKey("\"TrayIcon\"=dword:00000001\r\n\"ShowIPv6\"=dword:00000001\r\n" + std::string(kKeepHistory));
    Program program(*this, ServiceHostFrom(Location(), service6.Host(), kServiceHost6Value));
    program.form.Show();
    // Waits for one record of each family, for longer than a whole IPv6 fetch may take, so running
    // out means the record did not come.
    ASSERT_TRUE(test::PumpUntil([this] { return History().size() == 2; },
                                IPv6Refresh::kWholeFetchLimit + std::chrono::seconds(5)));
    service6.SetFailing(true);
    // Unlike a failing IPv4 service, this does not throw. The service is put right on the next
    // line, so the failed fetch has to be over when this returns.
    program.form.Timer1Timer(nullptr);
    service6.SetFailing(false);
    service6.SetBody("2001:db8::2\n");
    program.form.Timer1Timer(nullptr);
    // The IPv4 address stays the same throughout and so appears once; the two families keep
    // separate old addresses.
    const std::vector<Seen> expected = {
        {"IPv4", "", "10.0.0.1", ""},
        {"IPv6", "", "2001:db8::1", ""},
        {"IPv6", "2001:db8::1", "", "HTTP/1.1 500 Oops."},
        {"IPv6", "2001:db8::1", "2001:db8::2", ""},
    };
    EXPECT_EQ(History(), expected);
    // Record 1 is the first IPv6 one and must name the service that was asked, not the IPv4 one.
    EXPECT_EQ(ReadHistory(HistoryFile())[1].service, "http://" + service6.Host() + std::string(kAddressPagePath));
}

}  // namespace
}  // namespace tovrin::app
