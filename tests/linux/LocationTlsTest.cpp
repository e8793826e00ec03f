// An https location service is checked as the address services are: the
// real nginx of the TLS tests, its trusted server answering, an expired
// certificate making the location unknown, never a box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/ServiceHost.h"
#include "app/fMain.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/TlsNginxServer.h"
#include "tests/support/WindowExtrasFixture.h"

namespace tovrin::app {
namespace {

class LocationTlsTest : public test::WindowExtrasFixture {
protected:
    static void SetUpTestSuite() { test::TrustForTlsTests(); }

    test::TlsNginxServer nginx;
    test::AddressService service;
};

TEST_F(LocationTlsTest, AnHttpsLocationServiceIsAskedOnlyWithACertificateTheSystemTrusts) {
    const struct {
        std::uint16_t port;
        std::string line;
    } cases[] = {
        {nginx.Port().good, "Stockholm, SE, AS64500 Example Net"},
        {nginx.Port().expired, "location unknown: The address service's certificate is not trusted: it has expired."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteApplicationKey("\"ShowLocation\"=dword:00000001\r\n\"LocationService\"=\"https://localhost:" +
                            std::to_string(c.port) + "/json\"\r\n");
        TForm1 form([this] { return service.Host(); }, Location());
        std::vector<ChangeNoticeText> notices;
        DesktopExtras extras(form, Location(), ReadOptIns(Location()),
                             [&notices](const ChangeNoticeText& n) { notices.push_back(n); });
        form.Show();
        EXPECT_EQ(ui::ForTesting::TrayProbe::ToolTip(extras.Tray()), "10.0.0.1\n" + c.line);
        EXPECT_TRUE(notices.empty());
    }
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace tovrin::app
