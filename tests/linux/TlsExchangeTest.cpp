// HTTPS against real servers, through the Linux port's engine (OpenSSL): a
// real nginx with the tests' certificates, and scripted loopback servers for
// handshakes that go wrong in ways nginx never does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <optional>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/HttpTestSeam.h"
#include "net/IdHTTP.h"
#include "net/TlsFailureText.h"
#include "base/Exception.h"
#include "net/transport/TcpSocket.h"
#include "net/transport/TlsTransport.h"
#include "net/transport/posix/SystemRoots.h"
#include "tests/support/FetchOutcome.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/ScriptedTlsServer.h"
#include "tests/support/TlsNginxServer.h"

namespace tovrin::net {
namespace {

using platform::CertificateProblem;
using platform::TlsFailure;
using platform::TlsTransport;
using test::Outcome;
using test::TlsNginxServer;

// Short enough for a test, long enough for any handshake on loopback.
constexpr std::chrono::milliseconds kHandshakeTimeout{300};

// An HTTP client over a TLS stream on a TCP socket, the stream kept in view.
struct SecureClient {
    explicit SecureClient(platform::AddressFamily family = platform::AddressFamily::IPv4,
                          std::chrono::milliseconds handshakeTimeout = TlsTransport::kHandshakeTimeout)
        : http(
              [this, handshakeTimeout] {
                  auto made = std::make_unique<TlsTransport>(std::make_unique<platform::TcpSocket>(),
                                                             &platform::MakeSystemTlsClient, handshakeTimeout);
                  stream = made.get();
                  return made;
              },
              family) {}

    Outcome Fetch(const std::string& url) {
        try {
            return {http.Get(url), "", ""};
        } catch (const Exception& e) {
            return {"", e.ClassName(), e.Message()};
        }
    }
    void Reconnect() { ForTesting::HttpProbe::ConnectionOf(http).CloseConnection(); }

    TlsTransport* stream = nullptr;
    TIdHTTP http;
};

std::string Url(const std::string& host, std::uint16_t port, const std::string& path = "/ip.php3") {
    return "https://" + host + ":" + std::to_string(port) + path;
}

// The hash make-certificates.sh wrote for certificate `name`, in hex.
platform::Sha256Digest PinOf(const std::string& name) {
    std::ifstream in(TlsNginxServer::Certificates() / (name + ".sha256"));
    std::string hex;
    in >> hex;
    platform::Sha256Digest pin{};
    if (hex.size() != 2 * pin.size()) throw std::runtime_error("no hash in " + name + ".sha256");
    for (std::size_t i = 0; i < pin.size(); ++i) {
        pin[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    }
    return pin;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const Outcome kAddress{"127.0.0.1\n", "", ""};

class TlsExchangeTest : public testing::Test {
protected:
    void SetUp() override { test::TrustForTlsTests(); }
    TlsNginxServer nginx;
};

// Two fetches share one connection, the host a name or an address: nginx sees
// both requests on the connection it accepted first.
TEST_F(TlsExchangeTest, TwoFetchesShareOneKeptConnection) {
    const struct {
        const char* host;
        platform::AddressFamily family;
    } cases[] = {
        {"localhost", platform::AddressFamily::IPv4},
        {"127.0.0.1", platform::AddressFamily::IPv4},
        {"[::1]", platform::AddressFamily::IPv6},
    };
    std::size_t logged = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        SecureClient client(c.family);
        const std::string url = Url(c.host, nginx.Port().good);
        EXPECT_EQ(client.Fetch(url), kAddress);
        EXPECT_EQ(client.Fetch(url), kAddress);
        ASSERT_TRUE(client.stream->Secured());

        logged += 2;
        const std::vector<std::string> lines = Lines(nginx.AccessLog(logged));
        ASSERT_EQ(lines.size(), logged);
        const std::string& first = lines[logged - 2];
        const std::string connection = first.substr(0, first.find(' '));
        EXPECT_EQ(first, connection + " 1 . GET /ip.php3 HTTP/1.1");
        EXPECT_EQ(lines[logged - 1], connection + " 2 . GET /ip.php3 HTTP/1.1");
    }
}

// The program's own transport, as the window's client has it, secures an
// https service on its own.
TEST_F(TlsExchangeTest, TheProgramsTransportFetchesOverHttps) {
    TIdHTTP http;
    EXPECT_EQ(http.Get(Url("localhost", nginx.Port().good)), "127.0.0.1\n");
}

// A "Secure" cookie goes back over HTTPS, and never over plain HTTP to the
// same host, while the plain cookie goes both ways.
TEST_F(TlsExchangeTest, ASecureCookieGoesOverHttpsOnly) {
    SecureClient client;
    const std::string url = Url("127.0.0.1", nginx.Port().good, "/cookies");
    EXPECT_EQ(client.Fetch(url), (Outcome{"[]", "", ""}));
    EXPECT_EQ(client.Fetch(url), (Outcome{"[s=1; a=2]", "", ""}));

    test::ScriptedServer plain(test::ScriptedServer::Replies({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}));
    EXPECT_EQ(client.Fetch("http://" + plain.HostAndPort() + "/ip.php3"), (Outcome{"ok", "", ""}));
    const std::string received = plain.Received();
    EXPECT_NE(received.find("\r\nCookie: a=2\r\n"), std::string::npos) << received;

    EXPECT_EQ(client.Fetch(url), (Outcome{"[s=1; a=2]", "", ""}));
}

// A new connection to the same host resumes the last one's session, and
// does so again after a resumed one.
TEST_F(TlsExchangeTest, ANewConnectionResumesTheSession) {
    SecureClient client;
    const std::string url = Url("localhost", nginx.Port().good);
    ASSERT_EQ(client.Fetch(url), kAddress);
    EXPECT_FALSE(client.stream->Resumed());
    for (int again = 0; again < 2; ++again) {
        client.Reconnect();
        ASSERT_EQ(client.Fetch(url), kAddress);
        EXPECT_TRUE(client.stream->Resumed());
    }
    const std::vector<std::string> lines = Lines(nginx.AccessLog(3));
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_NE(lines[0].find(" 1 . GET"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" 1 r GET"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(" 1 r GET"), std::string::npos) << lines[2];
}

// A certificate the roots do not vouch for, for the host asked, fails before
// the request goes out, with the reason in the box.
TEST_F(TlsExchangeTest, AnUntrustedCertificateFailsWithItsReason) {
    const auto notTrusted = [](const std::string& reason) {
        return Outcome{"", "ETlsCertificateNotTrusted",
                       "The address service's certificate is not trusted: " + reason + "."};
    };
    const struct {
        const char* name;
        std::uint16_t port;
        const char* host;
        bool trustNothing;
        CertificateProblem problem;
        Outcome outcome;
    } cases[] = {
        {"expired", nginx.Port().expired, "localhost", false, CertificateProblem::Expired,
         notTrusted("it has expired")},
        {"for another name", nginx.Port().otherName, "localhost", false, CertificateProblem::WrongName,
         notTrusted("it was not issued for localhost")},
        {"for another address", nginx.Port().otherName, "127.0.0.1", false, CertificateProblem::WrongName,
         notTrusted("it was not issued for 127.0.0.1")},
        {"self-signed", nginx.Port().selfSigned, "localhost", false, CertificateProblem::SelfSigned,
         notTrusted("it is self-signed")},
        {"by an authority not trusted", nginx.Port().good, "localhost", true, CertificateProblem::UntrustedIssuer,
         notTrusted("it was not issued by an authority this computer trusts")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The roots are read when the client is made, at its first connection.
        test::TrustForTlsTests(c.trustNothing);
        SecureClient client;
        EXPECT_EQ(client.Fetch(Url(c.host, c.port)), c.outcome);
        EXPECT_EQ(client.stream->LastTlsFailure().kind, TlsFailure::Kind::CertificateNotTrusted);
        EXPECT_EQ(client.stream->LastTlsFailure().problem, c.problem);
    }
    // None of them sent a request: the log holds only the one that follows.
    test::TrustForTlsTests();
    SecureClient trusting;
    ASSERT_EQ(trusting.Fetch(Url("localhost", nginx.Port().good)), kAddress);
    EXPECT_EQ(Lines(nginx.AccessLog(1)).size(), 1U);
}

// A pinned certificate is taken whatever the roots say of it, and no other is.
TEST_F(TlsExchangeTest, APinnedCertificateIsTheOnlyOneTaken) {
    const struct {
        const char* name;
        std::uint16_t port;
        const char* pin;
        Outcome outcome;
    } cases[] = {
        {"self-signed, pinned", nginx.Port().selfSigned, "selfsigned", kAddress},
        {"expired, pinned", nginx.Port().expired, "expired", kAddress},
        {"trusted, another pinned", nginx.Port().good, "selfsigned",
         {"", "ETlsCertificateNotTrusted",
          "The address service's certificate is not trusted: its SHA-256 hash is not the pinned one."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecureClient client;
        client.http.PinCertificate(PinOf(c.pin));
        EXPECT_EQ(client.Fetch(Url("localhost", c.port)), c.outcome);
        // A second connection resumes, and its certificate is checked again.
        client.Reconnect();
        EXPECT_EQ(client.Fetch(Url("localhost", c.port)), c.outcome);
    }
}

// Without SSL_CERT_FILE the roots are looked up in the hashed folders of
// SSL_CERT_DIR, a colon-separated list; a list in which no folder holds a
// hashed certificate leaves the system's bundle, which does not hold the
// tests' authority.
TEST_F(TlsExchangeTest, TheRootsAreLookedUpInHashedFolders) {
    const test::ScratchFolder roots("tls-roots");
    for (const char* folder : {"hashed", "unhashed", "empty"}) std::filesystem::create_directory(roots / folder);
    for (const char* folder : {"hashed", "unhashed"}) {
        std::filesystem::copy_file(TlsNginxServer::Certificates() / "ca.pem", roots / folder / "ca.pem");
    }
    const std::string rehash = "openssl rehash '" + (roots / "hashed").string() + "'";
    ASSERT_EQ(std::system(rehash.c_str()), 0);
    const Outcome untrusted{
        "", "ETlsCertificateNotTrusted",
        "The address service's certificate is not trusted: it was not issued by an authority this computer trusts."};
    const struct {
        std::string folders;
        Outcome outcome;
    } cases[] = {
        {(roots / "hashed").string(), kAddress},
        {(roots / "empty").string() + ":" + (roots / "hashed").string(), kAddress},
        {(roots / "unhashed").string(), untrusted},
        {(roots / "unhashed").string() + ":" + (roots / "empty").string(), untrusted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folders);
        ::unsetenv("SSL_CERT_FILE");
        ::setenv("SSL_CERT_DIR", c.folders.c_str(), 1);
        SecureClient client;
        EXPECT_EQ(client.Fetch(Url("localhost", nginx.Port().good)), c.outcome);
    }
    test::TrustForTlsTests();
}

TEST(SystemRootsTest, HashedNamesAreKnown) {
    const struct {
        const char* name;
        bool hashed;
    } cases[] = {
        {"002c0b4f.0", true}, {"9D2F0A1b.12", true}, {"002c0b4f.r0", false}, {"002c0b4f.", false},
        {"002c0b4g.0", false}, {"002c0b4.0", false},  {"ca.pem", false},     {"002c0b4f.0.pem", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::IsHashedCertificateName(c.name), c.hashed) << c.name;
}

TEST_F(TlsExchangeTest, AServerAlertIsToldByItsNumber) {
    SecureClient client;
    EXPECT_EQ(client.Fetch(Url("localhost", nginx.Port().alert)),
              (Outcome{"", "ETlsAlert",
                       "The address service refused the secure connection with TLS alert 40 (handshake_failure)."}));
    EXPECT_EQ(client.stream->LastTlsFailure().kind, TlsFailure::Kind::AlertReceived);
    EXPECT_EQ(client.stream->LastTlsFailure().alert, 40);
}

// The body limits hold through TLS as over a plain stream: all of a body of
// the most bytes kept, one more byte fails the fetch.
TEST_F(TlsExchangeTest, TheBodyLimitHoldsThroughTls) {
    const struct {
        std::size_t size;
        Outcome outcome;
    } cases[] = {
        {TIdHTTP::kMaxBodyBytes, {std::string(TIdHTTP::kMaxBodyBytes, 'x'), "", ""}},
        {TIdHTTP::kMaxBodyBytes + 1,
         {"", "EIdReplyTooLarge", "The address service sent a reply body larger than 16777216 bytes."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::ofstream(nginx.LargeFile(), std::ios::binary) << std::string(c.size, 'x');
        SecureClient client;
        EXPECT_EQ(client.Fetch(Url("localhost", nginx.Port().good, "/large")), c.outcome);
    }
}

// Servers that accept the connection and then fail the handshake: they take
// the client's hello and answer it with nothing, a close, a reset, or plain HTTP.
TEST(TlsHandshakeTest, AHandshakeThatGoesWrongFailsWithItsReason) {
    test::TrustForTlsTests();
    const auto failed = [](const char* errorClass, const std::string& message) {
        return Outcome{"", errorClass, message};
    };
    const struct {
        const char* name;
        std::function<void(test::ServerConnection&)> answer;
        Outcome outcome;
    } cases[] = {
        {"nothing", [](test::ServerConnection& connection) { (void)connection.WaitForClientClose(); },
         failed("ETlsHandshakeFailed", "The address service did not complete the secure connection in time.")},
        {"a close", [](test::ServerConnection& connection) { connection.Close(); },
         failed("ETlsHandshakeFailed",
                "The address service closed the connection before the secure connection was set up.")},
        {"a reset", [](test::ServerConnection& connection) { connection.Reset(); },
         failed("EIdSocketError", "Socket Error # 10054\r\nConnection reset by peer.")},
        {"plain HTTP",
         [](test::ServerConnection& connection) {
             (void)connection.Send("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
             (void)connection.WaitForClientClose();
         },
         failed("ETlsHandshakeFailed",
                "The secure connection to the address service could not be set up: wrong version number.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer comes once the hello is in, so that it answers the hello.
        std::atomic<test::ScriptedServer*> self{nullptr};
        test::ScriptedServer server([&](test::ServerConnection& connection) {
            const auto heard = [](const std::string& received) { return !received.empty(); };
            while (!self.load()->AwaitReceived(heard, -1, std::chrono::milliseconds(0))) {
                if (connection.WaitForClientClose(std::chrono::milliseconds(20))) return;
            }
            c.answer(connection);
        });
        self = &server;
        SecureClient client(platform::AddressFamily::IPv4, kHandshakeTimeout);
        EXPECT_EQ(client.Fetch(Url("127.0.0.1", server.Port())), c.outcome);
        // What came was the start of a TLS record carrying a client hello.
        const std::string hello = server.Received();
        ASSERT_GE(hello.size(), 6U);
        EXPECT_EQ(hello[0], '\x16');
        EXPECT_EQ(hello[5], '\x01');
    }
}

// A service whose replies misbehave after a sound handshake: a counted body
// cut short without the TLS close fails, as anyone on the way could have cut
// it; a silent or dripping one ends with Read Timeout at the fetch's limits
// (made short here), and the client connects anew for the next fetch.
TEST(TlsMisbehavingServiceTest, ACutBodyFailsAndASilentOrDrippingOneTimesOut) {
    test::TrustForTlsTests();
    const test::ScriptedTlsServer server;
    const Outcome cut{"", "ETlsStreamBroken", kCutCountedBodyMessage};
    const Outcome timedOut{"", "EIdReadTimeout", "Read Timeout"};
    const struct {
        const char* path;
        FetchLimits limits;
        Outcome outcome;
    } cases[] = {
        {"/cut", {}, cut},
        {"/cut-middle", {}, cut},
        {"/silent", {.silence = std::chrono::milliseconds(300), .reply = std::chrono::milliseconds(120000), .whole = {}},
         timedOut},
        // A byte every 50 ms: never silent for long, and never done in time.
        {"/drip", {.silence = std::chrono::milliseconds(5000), .reply = std::chrono::milliseconds(300), .whole = {}},
         timedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SecureClient client;
        ForTesting::HttpProbe::SetLimits(client.http, c.limits);
        for (int fetch = 0; fetch < 2; ++fetch) {
            EXPECT_EQ(client.Fetch(Url("localhost", server.Port(), c.path)), c.outcome);
            EXPECT_FALSE(ForTesting::HttpProbe::ConnectionOf(client.http).IsOpen());
        }
    }
}

}  // namespace
}  // namespace tovrin::net
