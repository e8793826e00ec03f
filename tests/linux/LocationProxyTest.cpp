// The location service is asked through the proxy the environment names
// only with UseSystemProxy on, as the address services are; with it off the
// proxy sees no connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DesktopExtras.h"
#include "app/ServiceHost.h"
#include "app/fMain.h"
#include "ui/UiTestSeam.h"
#include "tests/support/AddressService.h"
#include "tests/support/ProxyEnvironment.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/WindowExtrasFixture.h"

namespace tovrin::app {
namespace {

using test::ScriptedServer;
using test::ServerConnection;

// Shows the window once with the proxy switch off and once with it on, each time against two new
// address services and a new scripted proxy. The direct location service and the proxy name
// different cities, so the tray's tooltip tells who answered, while the connection counts and the
// proxy's recorded request tell which way the lookup went.
std::string Reply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// Answers the address page with an address, anything else with a location.
void AnswerAsProxy(ServerConnection& connection) {
    const std::string head = connection.ReadRequestHead();
    connection.Send(head.find("/ip.php3 ") != std::string::npos ? Reply("10.0.0.1\n")
                                                                : Reply(R"({"city":"Proxyville","country":"SE"})"));
    // Each reply ends its connection, so every request needs a new one and the proxy's connection
    // count equals its request count.
    connection.Close();
}

class LocationProxyTest : public test::WindowExtrasFixture {};

TEST_F(LocationProxyTest, OnlyUseSystemProxySendsTheLookupThroughTheProxy) {
    for (const bool useProxy : {false, true}) {
        SCOPED_TRACE(useProxy);
        test::AddressService service;
        test::AddressService location;
        location.SetBody(R"({"city":"Directby","country":"SE"})");
        ScriptedServer proxy(AnswerAsProxy);
        // Set in both rounds, so zero proxy connections with the switch off come from the setting,
        // not from a missing variable.
        const test::ProxyEnvironment environment{{"http_proxy", proxy.HostAndPort()}};
        WriteApplicationKey("\"ServiceHost\"=\"" + service.Host() +
                            "\"\r\n\"ShowLocation\"=dword:00000001\r\n\"LocationService\"=\"http://" +
                            location.Host() + "/json/{address}\"\r\n" +
                            (useProxy ? "\"UseSystemProxy\"=dword:00000001\r\n" : ""));
        TForm1 form(ServiceHostFrom(Location(), "127.0.0.1:9"), Location());
        DesktopExtras extras(form, Location(), ReadOptIns(Location()), [](const ChangeNoticeText&) {});
        form.Show();
        // The proxy answers by itself and forwards nothing, so the location service sees no
        // connection when the switch is on.
        EXPECT_EQ(location.Connections(), useProxy ? 0 : 1);
        EXPECT_EQ(proxy.Connections(), useProxy ? 2 : 0) << "the address and its location";
        if (useProxy) {
            EXPECT_NE(proxy.Received().find("GET http://" + location.Host() + "/json/10.0.0.1 HTTP/1.1\r\n"),
                      std::string::npos);
        }
        EXPECT_EQ(ui::ForTesting::TrayProbe::ToolTip(extras.Tray()),
                  useProxy ? "10.0.0.1\nProxyville, SE" : "10.0.0.1\nDirectby, SE");
    }
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace tovrin::app
