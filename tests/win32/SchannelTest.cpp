// The Schannel engine under the TLS stream, against a real nginx on loopback
// (tests/support/tls/with-tls-nginx.sh starts it and says where its certificates and
// ports are) and scripted loopback peers that fail in the handshake. The test
// authority is trusted through the Wine prefix's own CurrentUser Root store
// for the length of each test that needs it.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <wincrypt.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "net/HttpTestSeam.h"
#include "net/IdExceptions.h"
#include "net/IdHTTP.h"
#include "net/TlsFailureText.h"
#include "base/Exception.h"
#include "net/transport/LiteralAddress.h"
#include "net/transport/TcpSocket.h"
#include "net/transport/TlsTransport.h"
#include "net/transport/WinsockErrors.h"
#include "net/transport/win32/SchannelEngine.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UnderWine.h"

namespace tovrin::platform {
namespace {

using test::ScriptedServer;
using test::ServerConnection;

// Content-Length counts the nine characters of the address and the newline after them, so a change
// to the body must change the 10 too.
const char* const kReply = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Type: text/plain\r\n\r\n127.0.0.1\n";

// A variable that is not set comes back as an empty string, since a std::string must not be built
// from a null pointer. Callers therefore can't tell unset from empty.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The port of one of nginx's servers, from "good=P1 expired=P2 ..."; 0 when it has none.
std::uint16_t PortOf(const std::string& server) {
    std::istringstream ports(Environment("TOVRIN_TLS_TEST_PORTS"));
    for (std::string entry; ports >> entry;) {
        // The "=" is part of what is compared, so one server's name can't match a longer name that
        // begins with it. For "good" the prefix is five characters long, and "good=8443" gives
        // 8443. An entry with no number after the "=" makes std::stoi throw.
        if (entry.rfind(server + "=", 0) == 0) return static_cast<std::uint16_t>(std::stoi(entry.substr(server.size() + 1)));
    }
    return 0;
}

// A file of the certificates' folder, read through Wine's Z: drive.
std::string CertificateFile(const std::string& name) {
    std::string path = Environment("TOVRIN_TLS_TEST_CERTS") + "/" + name;
    // Only a path that starts at the Unix root gets the drive letter; one that already names a
    // drive is left alone.
    if (!path.empty() && path.front() == '/') path = "Z:" + path;
    std::ifstream file(path, std::ios::binary);
    // A file that can't be opened reads as an empty string and raises nothing, which is why SetUp
    // and TrustedTestAuthority check for emptiness.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads a digest written as hex text, two digits for a byte: byte 0 comes from characters 0 and 1,
// byte 31 from characters 62 and 63. Whatever follows, such as a newline, is ignored, and bytes
// the text is too short for stay zero. Thus "4f" becomes 79.
Sha256Digest PinOf(const std::string& name) {
    const std::string hex = CertificateFile(name + ".sha256");
    Sha256Digest digest{};
    for (std::size_t i = 0; i < digest.size() && 2 * i + 1 < hex.size(); ++i) {
        digest[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    }
    return digest;
}

// The test authority in the prefix's CurrentUser Root store while it lives.
// Each change is written out by closing the store, as the chain engine reads
// the store through handles of its own; and made in the registry store
// itself, as Wine 8 does not carry a deletion through the system store's
// collection to the registry.
class TrustedTestAuthority {
public:
    // Nothing is thrown when the store or the certificate can't be had: added_ stays false, the
    // destructor then does nothing, and the test learns of it through Added().
    TrustedTestAuthority() : der_(CertificateFile("ca.der")) {
        const HCERTSTORE store = OpenRoot();
        if (store == nullptr || der_.empty()) return;
        // Replacing lets the call succeed when a run that was broken off left the same certificate
        // behind, and this object's destructor then removes it.
        added_ = ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, Bytes(), Size(),
                                                    CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
        ::CertCloseStore(store, 0);
    }
    ~TrustedTestAuthority() {
        if (!added_) return;
        const HCERTSTORE store = OpenRoot();
        // The context made in the constructor is not kept, so the certificate is built again from
        // the same bytes, to serve as the pattern for finding the store's own copy.
        const CERT_CONTEXT* wanted = ::CertCreateCertificateContext(X509_ASN_ENCODING, Bytes(), Size());
        if (store != nullptr && wanted != nullptr) {
            const CERT_CONTEXT* found =
                ::CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr);
            if (found != nullptr) ::CertDeleteCertificateFromStore(found);  // frees `found` too
        }
        // This context was never part of the store, so deleting the store's copy does not free it.
        if (wanted != nullptr) ::CertFreeCertificateContext(wanted);
        if (store != nullptr) ::CertCloseStore(store, 0);
    }
    // A copy would remove the authority when it died, while the other object still counted on it.
    TrustedTestAuthority(const TrustedTestAuthority&) = delete;
    TrustedTestAuthority& operator=(const TrustedTestAuthority&) = delete;
    [[nodiscard]] bool Added() const noexcept { return added_; }

private:
    // Gives a handle the caller must close, or null on failure, which both callers check for.
    static HCERTSTORE OpenRoot() {
        return ::CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    }
    [[nodiscard]] const BYTE* Bytes() const { return reinterpret_cast<const BYTE*>(der_.data()); }
    [[nodiscard]] DWORD Size() const { return static_cast<DWORD>(der_.size()); }

    // Holds the DER bytes that Bytes() points into, so they must stay unchanged for as long as a
    // call uses that pointer.
    std::string der_;
    bool added_ = false;
};

// A TLS stream over a TCP socket connected to 127.0.0.1:port.
std::unique_ptr<TlsTransport> ConnectedStream(std::uint16_t port,
                                              std::chrono::milliseconds handshakeTimeout = TlsTransport::kHandshakeTimeout) {
    // The stream comes back connected but not yet secured; the handshake is left to the test's own
    // call of Secure. The steps are checked with EXPECT because ASSERT can't be used in a function
    // that returns a value, so a failed step is recorded and the stream is returned all the same.
    auto stream = std::make_unique<TlsTransport>(std::make_unique<TcpSocket>(), &MakeSystemTlsClient, handshakeTimeout);
    EXPECT_EQ(stream->Start().outcome, SocketsStart::Outcome::Started);
    EXPECT_EQ(stream->Create(AddressFamily::IPv4), 0);
    EXPECT_EQ(stream->Connect(IpAddress::V4(*LiteralAddress("127.0.0.1")), port, -1), 0);
    return stream;
}

// Everything the stream gives until the server's close.
std::string ReceiveAll(Transport& stream) {
    std::string received;
    char buffer[4096];
    for (;;) {
        const IoResult result = stream.Receive(buffer, sizeof buffer);
        // A count of zero without an error is the orderly end. An error ends the loop too, but
        // fails the test, and what had come until then is still returned for the messages.
        if (result.error != 0 || result.count == 0) {
            EXPECT_EQ(result.error, 0);
            return received;
        }
        // The buffer is not ended with a NUL, so the count decides how much is taken.
        received.append(buffer, result.count);
    }
}

// Each call of the factory makes a new stream, with the default handshake limit and TLS client.
TransportFactory TlsOverTcp() {
    return [] { return std::make_unique<TlsTransport>(std::make_unique<TcpSocket>()); };
}

// GetModuleHandleW finds a library that is already in the process and never loads one, so asking
// does not change the answer.
bool Secur32Loaded() { return ::GetModuleHandleW(L"secur32.dll") != nullptr; }

// First in the program: no TLS session has loaded the libraries yet.
TEST(PlainHttpOverTheTlsStream, LeavesTheTlsLibrariesUnloaded) {
    // googletest runs suites in the order they are defined unless it is told to shuffle, so this
    // test must stay above those that open TLS sessions. Without this check, a library loaded
    // earlier would look like a fault of the plain fetch.
    ASSERT_FALSE(Secur32Loaded()) << "loaded before the test: it must run first, in a fresh process";
    ScriptedServer server(ScriptedServer::Replies({kReply}));
    net::TIdHTTP http(TlsOverTcp());
    EXPECT_EQ(http.Get("http://" + server.HostAndPort() + "/ip.php3"), "127.0.0.1\n");
    EXPECT_FALSE(Secur32Loaded());
}

TEST(SchannelLibraries, OneThatCannotBeLoadedIsReportedByNameAndSystemMessage) {
    struct Case {
        const wchar_t* secur32;
        const wchar_t* crypt32;
        const char* named;
    };
    // Each row spoils one library and passes null for the other, so the name at the head of the
    // failure text can be tied to the library that was missing. The text gives the name in
    // capitals, though it was set in small letters.
    for (const Case& c : {Case{L"no-such-secur32.dll", nullptr, "NO-SUCH-SECUR32.DLL: "},
                          Case{nullptr, L"no-such-crypt32.dll", "NO-SUCH-CRYPT32.DLL: "}}) {
        ForTesting::SetTlsLibraries(c.secur32, c.crypt32);
        const std::unique_ptr<TlsClient> client = MakeSystemTlsClient();
        TlsFailure failure;
        // No server is needed here: the session is refused before there is anything to send.
        EXPECT_EQ(client->NewSession(TlsPeer{"localhost", std::nullopt}, failure), nullptr) << c.named;
        EXPECT_EQ(failure.kind, TlsFailure::Kind::LibraryUnavailable) << c.named;
        // This has to be an ASSERT, as the next step cuts the prefix off by its length. For the
        // first row that is 21 characters, and the system's message starts right after them.
        ASSERT_EQ(failure.detail.rfind(c.named, 0), 0U) << failure.detail;
        const std::string message = failure.detail.substr(std::string(c.named).size());
        EXPECT_FALSE(message.empty());
        // Windows ends its system messages with a line break, which must not reach the failure
        // text.
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    }
    // The names are set for the whole process, so without this the tests below would look for the
    // missing library as well.
    ForTesting::SetTlsLibraries(nullptr, nullptr);
}

class SchannelTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test's body from running, so a run without nginx ends
    // with these hints and not with a series of failed connections.
    void SetUp() override {
        ASSERT_NE(PortOf("good"), 0) << "run under tests/support/tls/with-tls-nginx.sh";
        ASSERT_FALSE(CertificateFile("ca.der").empty()) << "no ca.der in TOVRIN_TLS_TEST_CERTS";
    }
};

TEST_F(SchannelTest, FetchesThroughTheStreamByNameAndByAddress) {
    const TrustedTestAuthority authority;
    ASSERT_TRUE(authority.Added());
    // The same certificate must pass for a DNS name and for an IP address, which are matched
    // against different entries of a certificate.
    for (const char* host : {"localhost", "127.0.0.1"}) {
        const auto stream = ConnectedStream(PortOf("good"));
        ASSERT_EQ(stream->Secure(TlsPeer{host, std::nullopt}, -1), 0) << host << ": " << stream->LastTlsFailure().detail;
        EXPECT_TRUE(stream->Secured());
        // ReceiveAll reads until the server closes, so the request asks for that. On a connection
        // kept alive it would go on waiting after the reply was complete.
        const std::string request = std::string("GET /ip.php3 HTTP/1.1\r\nHost: ") + host + "\r\nConnection: close\r\n\r\n";
        const IoResult sent = stream->Send(request.data(), request.size());
        EXPECT_EQ(sent.error, 0);
        EXPECT_EQ(sent.count, request.size());
        const std::string reply = ReceiveAll(*stream);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0U) << reply;
        EXPECT_TRUE(reply.ends_with("\r\n\r\n127.0.0.1\n")) << reply;
        // nginx ends with its close alert before the TCP close.
        EXPECT_FALSE(stream->CloseWasCut()) << host;
    }
}

TEST_F(SchannelTest, TwoFetchesThroughTheClientShareOneConnection) {
    const TrustedTestAuthority authority;
    net::TIdHTTP http(TlsOverTcp());
    const std::string url = "https://localhost:" + std::to_string(PortOf("good")) + "/ip.php3";
    EXPECT_EQ(http.Get(url), "127.0.0.1\n");
    // The reference is taken after the first fetch, when there is a connection, and is read again
    // after the second.
    const Transport& stream = net::ForTesting::HttpProbe::ConnectionOf(http).Socket();
    const std::uint16_t firstLocalPort = stream.LocalPort();
    EXPECT_EQ(http.Get(url), "127.0.0.1\n");
    // A new TCP connection would normally get another local port, so an unchanged one shows that
    // the second fetch used the first one's connection.
    EXPECT_EQ(stream.LocalPort(), firstLocalPort);
    // The cast is not checked at run time; it holds because TlsOverTcp makes nothing but
    // TlsTransport objects.
    EXPECT_TRUE(static_cast<const TlsTransport&>(stream).Secured());
}

TEST_F(SchannelTest, APinnedCertificateNeedsNoTrustedRoot) {
    // No TrustedTestAuthority is made in this test, so the pin alone has to carry the first fetch.
    net::TIdHTTP http(TlsOverTcp());
    http.PinCertificate(PinOf("selfsigned"));
    EXPECT_EQ(http.Get("https://localhost:" + std::to_string(PortOf("selfsigned")) + "/ip.php3"), "127.0.0.1\n");
    // The same client now gets the pin of another server's certificate. The address it has just
    // fetched from must be refused, so a changed pin has to count even after an earlier success.
    http.PinCertificate(PinOf("localhost"));
    EXPECT_THROW((void)http.Get("https://localhost:" + std::to_string(PortOf("selfsigned")) + "/ip.php3"),
                 net::ETlsCertificateNotTrusted);
}

TEST_F(SchannelTest, EachUntrustedCertificateSaysWhy) {
    struct Case {
        const char* server;
        CertificateProblem problem;
        const char* policyError;
    };
    for (const Case& c : {Case{"expired", CertificateProblem::Expired, "CERT_E_EXPIRED"},
                          Case{"othername", CertificateProblem::WrongName, "CERT_E_CN_NO_MATCH"},
                          Case{"selfsigned", CertificateProblem::SelfSigned, "CERT_E_UNTRUSTEDROOT"}}) {
        // With the authority trusted, the expired and the misnamed certificate each have one thing
        // wrong. Otherwise the unknown issuer could be reported in place of the problem the row is
        // about.
        const TrustedTestAuthority authority;
        const auto stream = ConnectedStream(PortOf(c.server));
        EXPECT_EQ(stream->Secure(TlsPeer{"localhost", std::nullopt}, -1), kTlsFailed) << c.server;
        const TlsFailure& failure = stream->LastTlsFailure();
        EXPECT_EQ(failure.kind, TlsFailure::Kind::CertificateNotTrusted) << c.server << ": " << failure.detail;
        EXPECT_EQ(failure.problem, c.problem) << c.server << ": " << failure.detail;
        // The detail starts with the symbolic name of the policy error; what follows the name is
        // left open.
        EXPECT_EQ(failure.detail.rfind(c.policyError, 0), 0U) << c.server << ": " << failure.detail;
        EXPECT_FALSE(stream->Secured());
    }
}

// A pin that no certificate has fails the handshake with the certificate
// the server showed, which the system then describes for the user.
TEST_F(SchannelTest, TheCertificateThatFailsThePinIsKeptAndDescribed) {
    struct Case {
        const char* server;
        const char* issuer;
    };
    for (const Case& c : {Case{"selfsigned", "CN=localhost"}, Case{"expired", "CN=Tovrin Test Authority"}}) {
        const auto stream = ConnectedStream(PortOf(c.server));
        EXPECT_EQ(stream->Secure(TlsPeer{"localhost", Sha256Digest{}}, -1), kTlsFailed) << c.server;
        const TlsFailure& failure = stream->LastTlsFailure();
        // The expired certificate gives PinMismatch here, where EachUntrustedCertificateSaysWhy
        // gets Expired from the same server: with a pin given, the pin's verdict is the one
        // reported.
        EXPECT_EQ(failure.problem, CertificateProblem::PinMismatch) << c.server;
        ASSERT_FALSE(failure.shownCertificate.empty()) << c.server;
        // The kept bytes hash to the digest on file, so they are the server's own certificate,
        // whole and unchanged.
        EXPECT_EQ(CertificateSha256(failure.shownCertificate), PinOf(c.server)) << c.server;
        const CertificateDescription description = DescribeCertificate(failure.shownCertificate);
        EXPECT_EQ(description.subject, "CN=localhost") << c.server;
        EXPECT_EQ(description.issuer, c.issuer) << c.server;
        // Just the length is compared, 23 characters, because the actual time depends on when the
        // certificates were made.
        EXPECT_EQ(description.notBefore.size(), std::string("2027-01-04 16:33:42 UTC").size()) << description.notBefore;
        EXPECT_TRUE(description.notAfter.ends_with(" UTC")) << description.notAfter;
        // Comparing the texts compares the times, as the fields run from year to second at fixed
        // widths and both are in UTC.
        EXPECT_LT(description.notBefore, description.notAfter) << c.server;
    }
    const CertificateDescription authority = DescribeCertificate(CertificateFile("ca.der"));
    EXPECT_EQ(authority.subject, "CN=Tovrin Test Authority");
    EXPECT_EQ(authority.issuer, "CN=Tovrin Test Authority");
    EXPECT_THROW((void)DescribeCertificate("not a certificate"), std::exception);
}

// Wine's chain engine reads the root stores once, at the process's first
// chain: an authority taken out of the store afterwards is still trusted
// there. The check without it runs in a process of its own.
TEST_F(SchannelTest, ACertificateFromAnAuthorityNotInTheStoreIsUntrusted) {
    // The variable tells the two processes apart. The first finds it unset, starts the program
    // again for this one test and passes on its result; the second finds it set and goes on to the
    // check below, so it does not start a third.
    if (Environment("TOVRIN_SCHANNEL_ALONE").empty()) {
        wchar_t self[MAX_PATH];
        ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0U);
        // The path is quoted as it may hold spaces. The string is not const because CreateProcessW
        // may write to the command line it is given.
        std::wstring command = std::wstring(L"\"") + self +
                               L"\" --gtest_filter=SchannelTest.ACertificateFromAnAuthorityNotInTheStoreIsUntrusted";
        // The new process gets a copy of this one's environment when it is created, so the
        // variable must be set before that and can be removed right afterwards.
        ASSERT_TRUE(::SetEnvironmentVariableW(L"TOVRIN_SCHANNEL_ALONE", L"1"));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        const BOOL started =
            ::CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
        ::SetEnvironmentVariableW(L"TOVRIN_SCHANNEL_ALONE", nullptr);
        // Checked after the variable is removed, so that a failed start does not leave it set for
        // later tests.
        ASSERT_TRUE(started);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        // Starts as a failure, so that an exit code that can't be read does not pass for success.
        DWORD exitCode = 1;
        ::GetExitCodeProcess(process.hProcess, &exitCode);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        EXPECT_EQ(exitCode, 0U) << "the check in a process of its own failed (its output is above)";
        return;
    }
    // Reached in the second process, where no TrustedTestAuthority has been made before this first
    // chain.
    const auto stream = ConnectedStream(PortOf("good"));
    EXPECT_EQ(stream->Secure(TlsPeer{"localhost", std::nullopt}, -1), kTlsFailed);
    const TlsFailure& failure = stream->LastTlsFailure();
    EXPECT_EQ(failure.kind, TlsFailure::Kind::CertificateNotTrusted) << failure.detail;
    EXPECT_EQ(failure.problem, CertificateProblem::UntrustedIssuer) << failure.detail;
    // Only the family of the error is fixed here, while the problem above must be exact.
    EXPECT_EQ(failure.detail.rfind("CERT_E_", 0), 0U) << failure.detail;
}

TEST_F(SchannelTest, AServerThatRefusesTheHandshakeIsHeardAsItsAlert) {
    // This server is optional: where the script starts none, the test is skipped, unlike a missing
    // "good" server, which fails in SetUp.
    if (PortOf("alert") == 0) GTEST_SKIP() << "no alert server";
    const auto stream = ConnectedStream(PortOf("alert"));
    EXPECT_EQ(stream->Secure(TlsPeer{"localhost", std::nullopt}, -1), kTlsFailed);
    const TlsFailure& failure = stream->LastTlsFailure();
    EXPECT_EQ(failure.kind, TlsFailure::Kind::AlertReceived) << failure.detail;
    EXPECT_EQ(failure.alert, 40) << "handshake_failure: no cipher in common";
}

// Waits until the client's hello has come, so that what follows meets it mid-handshake.
void AwaitHello(const std::atomic<const ScriptedServer*>& server, ServerConnection& connection) {
    // The script can run before the test has stored the server's address, so null counts as "not
    // yet". The wait of 20 ms serves as the pause between looks and also ends the loop when the
    // client leaves without a hello.
    while (server.load() == nullptr || server.load()->Received(connection.Index()).empty()) {
        if (connection.WaitForClientClose(std::chrono::milliseconds(20))) return;
    }
}

TEST(SchannelHandshakeFailures, AreTheStreamsOwnKinds) {
    struct Case {
        const char* name;
        // A plain function pointer, so the scripts can't capture anything and get the server as an
        // argument.
        void (*script)(const std::atomic<const ScriptedServer*>&, ServerConnection&);
        TlsFailure::Kind kind;
    };
    const Case cases[] = {
        {"stall", [](const std::atomic<const ScriptedServer*>& server, ServerConnection& c) {
             AwaitHello(server, c);
             // Keeps the connection open without a word, so that the handshake limit ends the
             // attempt and not a close by the server.
             c.WaitForClientClose();
         }, TlsFailure::Kind::HandshakeTimedOut},
        {"close", [](const std::atomic<const ScriptedServer*>& server, ServerConnection& c) {
             AwaitHello(server, c);
             c.Close();
         }, TlsFailure::Kind::ClosedDuringHandshake},
        {"not a server hello", [](const std::atomic<const ScriptedServer*>& server, ServerConnection& c) {
             // The reply is nine bytes: a record header of five and the four it announces. The
             // length is given outright because the text holds NULs, and the first of them would
             // otherwise end the string.
             AwaitHello(server, c);
             // A handshake record that holds an unknown message.
             c.Send(std::string("\x16\x03\x03\x00\x04\xEE\x00\x00\x00", 9));
             c.WaitForClientClose();
         }, TlsFailure::Kind::HandshakeFailed},
    };
    for (const Case& c : cases) {
        // Declared before the scripted server, whose script refers to it, so that it is destroyed
        // after it.
        std::atomic<const ScriptedServer*> server{nullptr};
        ScriptedServer scripted([&server, script = c.script](ServerConnection& connection) { script(server, connection); });
        // Until this is stored, AwaitHello keeps waiting; the address can't be known before the
        // server has been constructed.
        server = &scripted;
        // The limit of 500 ms is what "stall" runs into; the other two scripts should end the
        // handshake well before it.
        const auto stream = ConnectedStream(scripted.Port(), std::chrono::milliseconds(500));
        EXPECT_EQ(stream->Secure(TlsPeer{"localhost", std::nullopt}, -1), kTlsFailed) << c.name;
        EXPECT_EQ(stream->LastTlsFailure().kind, c.kind) << c.name << ": " << stream->LastTlsFailure().detail;
        if (c.kind == TlsFailure::Kind::HandshakeFailed) {
            EXPECT_EQ(stream->LastTlsFailure().detail.rfind("SEC_E_", 0), 0U) << stream->LastTlsFailure().detail;
        }
        // Lets a script that is still waiting for the client's close come to its end before the
        // server is destroyed.
        stream->Close();
    }
}

TEST(SchannelHandshakeFailures, AResetDuringTheHandshakeEndsIt) {
    std::atomic<const ScriptedServer*> server{nullptr};
    ScriptedServer scripted([&server](ServerConnection& c) {
        AwaitHello(server, c);
        c.Reset();
    });
    server = &scripted;
    const auto stream = ConnectedStream(scripted.Port());
    const int outcome = stream->Secure(TlsPeer{"localhost", std::nullopt}, -1);
    if (test::UnderWine()) {
        // Wine 8 reports a reset as an orderly close.
        EXPECT_EQ(outcome, kTlsFailed);
        EXPECT_EQ(stream->LastTlsFailure().kind, TlsFailure::Kind::ClosedDuringHandshake);
    } else {
        // Here Secure returns the socket's own error and not kTlsFailed, so callers must be ready
        // for both kinds of result.
        EXPECT_EQ(outcome, kWsaConnectionReset);
    }
    EXPECT_FALSE(stream->Secured());
}

// The scripted service's replies misbehave after a sound handshake: a
// counted body cut short without the TLS close fails, as anyone on the way
// could have cut it; a silent or dripping one ends with Read Timeout at the
// fetch's limits (made short here), and the next fetch connects anew.
TEST_F(SchannelTest, ACutBodyFailsAndASilentOrDrippingOneTimesOut) {
    // SetUp checks the "good" server alone, so this test checks for its own.
    ASSERT_NE(PortOf("scripted"), 0);
    const TrustedTestAuthority authority;
    ASSERT_TRUE(authority.Added());
    // Turns a fetch into a pair that can be compared: the exception's class name and message, or
    // the body and an empty text. A fetch that succeeds therefore matches neither of the outcomes
    // expected below.
    const auto fetch = [](net::TIdHTTP& http, const std::string& path) -> std::pair<std::string, std::string> {
        try {
            return {http.Get("https://localhost:" + std::to_string(PortOf("scripted")) + path), ""};
        } catch (const Exception& e) {
            return {e.ClassName(), e.Message()};
        }
    };
    using std::chrono::milliseconds;
    const std::pair<std::string, std::string> cut{"ETlsStreamBroken", net::kCutCountedBodyMessage};
    const std::pair<std::string, std::string> timedOut{"EIdReadTimeout", "Read Timeout"};
    // Each timed row makes one limit short and leaves the other far away, so it is clear which one
    // fired: "/silent" has 300 ms of silence against 120 s for the reply, "/drip" 5 s against 300
    // ms. At a byte every 50 ms, about six bytes come before the reply's limit ends it.
    const struct {
        const char* path;
        net::FetchLimits limits;
        std::pair<std::string, std::string> outcome;
    } cases[] = {
        {"/cut", {}, cut},
        {"/cut-middle", {}, cut},
        {"/silent", {.silence = milliseconds(300), .reply = milliseconds(120000), .whole = {}}, timedOut},
        // A byte every 50 ms: never silent for long, and never done in time.
        {"/drip", {.silence = milliseconds(5000), .reply = milliseconds(300), .whole = {}}, timedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        net::TIdHTTP http(TlsOverTcp());
        net::ForTesting::HttpProbe::SetLimits(http, c.limits);
        // The second round uses the same client, to show that a failed fetch leaves nothing behind
        // that changes the next one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(fetch(http, c.path), c.outcome);
            // The connection must be closed after a failure, or the rest of the broken reply could
            // be read as the start of the next.
            EXPECT_FALSE(net::ForTesting::HttpProbe::ConnectionOf(http).IsOpen());
        }
    }
}

}  // namespace
}  // namespace tovrin::platform
