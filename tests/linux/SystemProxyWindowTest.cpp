// The window's refresh and UseSystemProxy in the settings file: with it on,
// the address is asked of the proxy the environment names; with it off or
// missing, the proxy sees no connection at all, whatever the environment says.
#include <gtest/gtest.h>

#include <string>

#include "app/ServiceHost.h"
#include "app/fMain.h"
#include "tests/support/ProxyEnvironment.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/WindowExtrasFixture.h"

namespace tovrin::app {
namespace {

using test::Ending;
using test::ScriptedServer;

const std::string kReply = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n127.0.0.1\n";

class SystemProxyWindowTest : public test::WindowExtrasFixture {};

TEST_F(SystemProxyWindowTest, OnlyTheSwitchSendsTheRefreshThroughTheProxy) {
    const struct {
        const char* what;
        const char* switchLine;
        bool throughProxy;
    } cases[] = {
        {"missing", "", false},
        {"off", "\"UseSystemProxy\"=dword:00000000\r\n", false},
        {"a string", "\"UseSystemProxy\"=\"1\"\r\n", false},
        {"on", "\"UseSystemProxy\"=dword:00000001\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer service(ScriptedServer::ReplyThen(kReply, Ending::Close));
        ScriptedServer proxy(ScriptedServer::ReplyThen(kReply, Ending::Close));
        const test::ProxyEnvironment environment{{"http_proxy", proxy.HostAndPort()},
                                                 {"all_proxy", proxy.HostAndPort()}};
        WriteApplicationKey("\"ServiceHost\"=\"" + service.HostAndPort() + "\"\r\n" + c.switchLine);
        TForm1 form(ServiceHostFrom(Location(), "127.0.0.1:9"), Location());
        form.Timer1Timer(nullptr);
        EXPECT_EQ(form.Memo.Text(), "127.0.0.1\n");
        EXPECT_EQ(proxy.Connections(), c.throughProxy ? 1 : 0);
        EXPECT_EQ(service.Connections(), c.throughProxy ? 0 : 1);
        if (c.throughProxy) {
            EXPECT_TRUE(proxy.Received().starts_with("GET http://" + service.HostAndPort() + "/ip.php3 HTTP/1.1\r\n"));
        }
    }
}

}  // namespace
}  // namespace tovrin::app
