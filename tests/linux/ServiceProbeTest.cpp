// What the settings window asks of a service typed in, against the real nginx
// of the TLS tests: one fetch as a refresh makes it, and the certificate an
// https service shows, read without trusting it.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>

#include "app/AddressPage.h"
#include "app/ServiceProbe.h"
#include "net/IdExceptions.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TlsNginxServer.h"

namespace tovrin::app {
namespace {

using test::TlsNginxServer;

// The first word of the certificate's .sha256 file is the pin, so a line end or anything after a
// space is left out. A file that can't be opened gives an empty string, which the cases below use
// for "no pin".
std::string PinOf(const std::string& name) {
    std::ifstream in(TlsNginxServer::Certificates() / (name + ".sha256"));
    std::string pin;
    in >> pin;
    return pin;
}

std::string Https(std::uint16_t port, const std::string& host = "localhost") {
    return "https://" + host + ":" + std::to_string(port);
}

// The return value is read before the local server is destroyed, so the caller gets a port that
// was in use a moment ago and on which that server no longer listens.
std::uint16_t RefusingPort() {
    const test::ScriptedServer gone([](test::ServerConnection&) {});
    return gone.Port();
}

// Written in the same form as the certificate's dates. With the year first and fixed widths,
// comparing two such strings as text also puts them in order of time.
std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

// The trust set up for the suite comes before its first test, while nginx is a member: a new
// server for each test, so the access log read below holds that test's requests alone.
class ServiceProbeTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::TrustForTlsTests(); }
    TlsNginxServer nginx;
};

TEST_F(ServiceProbeTest, TestFetchesOnceAsARefreshWouldAndSaysWhatFailed) {
    const struct {
        const char* what;
        std::string service;
        bool ipv6;
        std::string pin;
        // An empty text stands for "some message, whatever it says"; any other text must match
        // exactly. For a fetch that works, the text is the page as served, line end included.
        ServiceTestOutcome outcome;
    } cases[] = {
        {"trusted", Https(nginx.Port().good), false, "", {true, "127.0.0.1\n"}},
        {"trusted over IPv6", Https(nginx.Port().good, "[::1]"), true, "", {true, "127.0.0.1\n"}},
        {"self-signed, pinned", Https(nginx.Port().selfSigned), false, PinOf("selfsigned"), {true, "127.0.0.1\n"}},
        {"self-signed, not pinned", Https(nginx.Port().selfSigned), false, "",
         {false, "The address service's certificate is not trusted: it is self-signed."}},
        {"pinned to another", Https(nginx.Port().good), false, PinOf("selfsigned"),
         {false, "The address service's certificate is not trusted: its SHA-256 hash is not the pinned one."}},
        {"a pin that is none", Https(nginx.Port().good), true, "12ab", {false, ""}},
        {"a refused connection", "127.0.0.1:" + std::to_string(RefusingPort()), false, "",
         {false, "Socket Error # 10061\r\nConnection refused."}},
        {"not a service", "http://host:x", false, "", {false, ""}},
    };
    // The pin decides in both directions: the self-signed certificate passes with its own hash,
    // and the trusted one fails with a hash that isn't its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ServiceTestOutcome outcome = TestService(c.service, c.ipv6, c.pin);
        EXPECT_EQ(outcome.ok, c.outcome.ok);
        if (c.outcome.text.empty()) {
            EXPECT_FALSE(outcome.text.empty());
        } else {
            EXPECT_EQ(outcome.text, c.outcome.text);
        }
    }
    // The value names are those of the field tested.
    EXPECT_EQ(TestService("http://host:x", true, "").text.rfind("ServiceHost6: ", 0), 0U);
    // The flag for IPv6 also picks the names in the messages: ServiceHost6 for the service,
    // ServiceCert6Sha256 for the pin.
    EXPECT_NE(TestService(Https(nginx.Port().good), true, "12ab").text.find("ServiceCert6Sha256"), std::string::npos);
}

TEST_F(ServiceProbeTest, TheCertificateShownIsReadWithoutTrustingIt) {
    // Each certificate must be shown whatever a fetch would think of it, so self-signed, expired
    // and wrongly named ones stand beside the trusted one. The last case also has spaces around
    // it, a scheme in capitals and a path.
    const struct {
        const char* what;
        std::string service;
        bool ipv6;
        const char* name;  // of the certificate served
        const char* issuer;
    } cases[] = {
        {"trusted", Https(nginx.Port().good), false, "localhost", "CN=Tovrin Test Authority"},
        {"over IPv6", Https(nginx.Port().good, "[::1]"), true, "localhost", "CN=Tovrin Test Authority"},
        {"self-signed", Https(nginx.Port().selfSigned), false, "selfsigned", "CN=localhost"},
        {"expired", Https(nginx.Port().expired), false, "expired", "CN=Tovrin Test Authority"},
        {"for another name", "  HTTPS://127.0.0.1:" + std::to_string(nginx.Port().otherName) + "/ip  ", false,
         "othername", "CN=Tovrin Test Authority"},
    };
    // The pattern fixes the width of every field, which the comparisons of dates as text below
    // depend on.
    const std::regex date(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ShownCertificate shown = FetchShownCertificate(c.service, c.ipv6);
        EXPECT_EQ(shown.sha256, PinOf(c.name));
        EXPECT_EQ(shown.subject, "CN=localhost");
        EXPECT_EQ(shown.issuer, c.issuer);
        EXPECT_TRUE(std::regex_match(shown.notBefore, date)) << shown.notBefore;
        EXPECT_TRUE(std::regex_match(shown.notAfter, date)) << shown.notAfter;
        EXPECT_LT(shown.notBefore, shown.notAfter);
        // Both sides are true or false together: the end date lies in the past for the expired
        // certificate and for no other.
        EXPECT_EQ(shown.notAfter < UtcNow(), std::string(c.name) == "expired");
    }
    // Nothing was asked of the servers: every handshake stopped at the certificate.
    EXPECT_EQ(nginx.AccessLog(0), "");
}

TEST_F(ServiceProbeTest, ACertificateIsOnlyReadFromAnHttpsServiceThatAnswers) {
    // An address without a scheme is refused although an https server listens on that port: https
    // has to be written out.
    EXPECT_THROW((void)FetchShownCertificate("127.0.0.1:" + std::to_string(nginx.Port().good), false),
                 ENotAnAddressService);
    EXPECT_THROW((void)FetchShownCertificate("http://localhost", false), ENotAnAddressService);
    EXPECT_THROW((void)FetchShownCertificate("https://", false), ENotAnAddressService);
    // A refused connection isn't turned into a complaint about the certificate: the socket error
    // comes through with its number.
    try {
        (void)FetchShownCertificate("https://127.0.0.1:" + std::to_string(RefusingPort()), false);
        ADD_FAILURE() << "no failure";
    } catch (const net::EIdSocketError& e) {
        EXPECT_EQ(e.LastError(), 10061);
    }
    // A server that ends the handshake itself shows nothing to trust.
    EXPECT_THROW((void)FetchShownCertificate(Https(nginx.Port().alert), false), net::ETlsAlert);
    // The message quotes the service without the spaces around it, and names ServiceHost6 because
    // the second argument asks for IPv6.
    try {
        (void)FetchShownCertificate("  http://localhost/ip  ", true);
        ADD_FAILURE() << "no failure";
    } catch (const ENotAnAddressService& e) {
        EXPECT_EQ(e.Message(), "ServiceHost6: \"http://localhost/ip\" is not an https:// service, so it shows no certificate");
    }
}

}  // namespace
}  // namespace tovrin::app
