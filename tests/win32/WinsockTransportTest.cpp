// The Windows transport's own parts: WS2_32.DLL loaded at run time, with the
// failures of loading and starting it, and the termination request as an
// event that ends a blocked wait from another thread.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "net/Connection.h"
#include "net/IdExceptions.h"
#include "base/Exception.h"
#include "platform/TerminationRequest.h"
#include "platform/TerminationTestSeam.h"
#include "net/transport/win32/Winsock.h"
#include "tests/support/RaisedBy.h"
#include "tests/support/ScriptDone.h"
#include "tests/support/ScriptedServer.h"

namespace tovrin::net {
namespace {

using platform::TerminationRequest;
using test::ScriptedServer;
using test::ServerConnection;

using test::Raised;
using test::RaisedBy;

// Asks for another library or version for the tests of one case, and for
// WS2_32.DLL with version 2.2 again afterwards.
class OtherSocketsLibrary {
public:
    OtherSocketsLibrary(const char* fileName, unsigned short version) {
        platform::ForTesting::SetSocketsLibrary(fileName, version);
    }
    ~OtherSocketsLibrary() { platform::ForTesting::SetSocketsLibrary(nullptr, 0); }
    OtherSocketsLibrary(const OtherSocketsLibrary&) = delete;
    OtherSocketsLibrary& operator=(const OtherSocketsLibrary&) = delete;
};

TEST(WinsockStartTest, ALibraryThatWillNotLoadOrStartFailsTheConnectionsCreation) {
    const struct {
        const char* what;
        const char* fileName;
        unsigned short version;
        const char* className;
        bool withSystemText;
    } cases[] = {
        // The loader's error has a text of the system's after the ": ".
        {"no such file", "tovrin-no-such-library.dll", 0, "EIdWS2StubError", true},
        // A library of that name without the sockets functions.
        {"no sockets functions", "kernel32.dll", 0, "EIdWS2StubError", true},
        // Version 1.0 asked for with its bytes swapped: major version 0,
        // which WSAStartup refuses.
        {"start-up refused", nullptr, 0x0100, "EIdStackInitializationFailed", false},
    };
    ASSERT_FALSE(platform::winsock::Started());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OtherSocketsLibrary other(c.fileName, c.version);
        const Raised failure = RaisedBy([] { Connection connection; });
        ASSERT_EQ(failure.className, c.className);
        if (c.withSystemText) {
            const std::string prefix = "Error on loading Winsock2 library (WS2_32.DLL): ";
            EXPECT_EQ(failure.message.substr(0, prefix.size()), prefix);
            EXPECT_GT(failure.message.size(), prefix.size());
            EXPECT_NE(failure.message.back(), '\n');
        } else {
            EXPECT_EQ(failure.message, "Winsock Initialization Error.");
        }
        EXPECT_FALSE(platform::winsock::Started());
    }
    // And the real library starts again.
    EXPECT_EQ(RaisedBy([] { Connection connection; }), Raised{});
}

TEST(WinsockStartTest, TheLibraryIsHeldFromTheFirstConnectionToTheEndOfTheLast) {
    EXPECT_FALSE(platform::winsock::Started());
    {
        Connection first;
        EXPECT_TRUE(platform::winsock::Started());
        {
            Connection second;
        }
        EXPECT_TRUE(platform::winsock::Started());
        // A connection left open ends before the library does.
        ScriptedServer server(ScriptedServer::Replies({}));
        first.OpenConnection("127.0.0.1", server.Port());
        EXPECT_TRUE(first.IsOpen());
    }
    EXPECT_FALSE(platform::winsock::Started());
}

class WindowsTerminationTest : public testing::Test {
protected:
    void SetUp() override {
        TerminationRequest::Install();
        platform::ForTesting::TerminationProbe::Reset();
    }
    void TearDown() override {
        if (requester_.joinable()) requester_.join();
        platform::ForTesting::TerminationProbe::Uninstall();
    }

    // Requests termination from another thread, as the window layer does at
    // the end of the session, once the peer holds the wait.
    void RequestOnceHeld() {
        requester_ = std::thread([this] {
            holding.Await();
            TerminationRequest::Request();
        });
    }

    test::ScriptDone holding;

private:
    std::thread requester_;
};

TEST_F(WindowsTerminationTest, TheRequestIsAManualResetEvent) {
    const auto signalled = [] {
        return ::WaitForSingleObject(static_cast<HANDLE>(TerminationRequest::Event()), 0) == WAIT_OBJECT_0;
    };
    ASSERT_NE(TerminationRequest::Event(), nullptr);
    EXPECT_EQ(TerminationRequest::Descriptor(), -1);
    EXPECT_FALSE(signalled());
    TerminationRequest::Request();
    EXPECT_TRUE(TerminationRequest::Requested());
    EXPECT_TRUE(signalled());
    EXPECT_TRUE(signalled());  // waiting on it does not reset it
    platform::ForTesting::TerminationProbe::Reset();
    EXPECT_FALSE(signalled());
    EXPECT_FALSE(TerminationRequest::Requested());
}

TEST_F(WindowsTerminationTest, AStalledReplyEndsQuietlyAtTheRequest) {
    ScriptedServer server([&](ServerConnection& peer) {
        if (peer.ReadRequestHead().empty()) return;
        holding.Tell();
        peer.WaitForClientClose(std::chrono::seconds(30));
    });
    Connection connection;
    connection.OpenConnection("127.0.0.1", server.Port());
    connection.BeginSendBatch();
    connection.SendLine("GET");
    connection.SendLine("");
    connection.EndSendBatch();
    RequestOnceHeld();
    EXPECT_EQ(RaisedBy([&] { (void)connection.ReceiveLine(); }), (Raised{"EAbort", "Operation aborted"}));
    connection.CloseConnection();
}

}  // namespace
}  // namespace tovrin::net
