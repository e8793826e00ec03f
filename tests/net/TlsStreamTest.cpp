// The TLS stream's own rules, over the in-memory peer and a stand-in TLS
// engine whose records are the plain bytes: the handshake's waits and its
// limit, the certificate checked or pinned before the request goes, the TLS
// close told from a cut, messages that carry no data, and a plain
// connection that never loads the library. The real engines are tested
// against nginx (TlsExchangeTest and its Windows twin).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "net/IdHTTP.h"
#include "net/TlsFailureText.h"
#include "tests/support/ScriptedPeer.h"
#include "net/transport/TlsEngine.h"
#include "net/transport/TlsTransport.h"
#include "tests/support/FetchOutcome.h"

namespace tovrin::net {
namespace {

using platform::CertificateProblem;
using platform::TlsFailure;
using test::Outcome;
using test::PeerScript;
using test::ScriptedPeer;

constexpr const char* kSecureService = "https://127.0.0.1";
constexpr const char* kRequest =
    "GET /ip.php3 HTTP/1.1\r\nContent-Type: text/html\r\nHost: 127.0.0.1\r\nAccept: text/html, */*\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n";
constexpr std::chrono::milliseconds kHandshakeLimit{500};

// The stand-in's wire: the client says "hello\n"; the server answers
// "cert:<certificate>\n" (the handshake is done) or "alert:<number>\n".
// After it, bytes are data, but for "<close>" (the TLS close), "<ticket>" (a
// message of TLS's own) and "<bad>" (a record that does not verify).
class StandInSession final : public platform::TlsSession {
public:
    Step Handshake(std::string_view incoming, std::string& outgoing) override {
        if (!helloSent_) {
            outgoing += "hello\n";
            helloSent_ = true;
        }
        pending_ += incoming;
        const auto end = pending_.find('\n');
        if (end == std::string::npos) return Step::WantInput;
        const std::string message = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (message.rfind("cert:", 0) == 0) {
            certificate_ = message.substr(5);
            return Step::Done;
        }
        failure_.kind = TlsFailure::Kind::AlertReceived;
        failure_.alert = static_cast<std::uint8_t>(std::stoi(message.substr(6)));
        return Step::Failed;
    }
    [[nodiscard]] std::string PeerCertificate() const override { return certificate_; }
    std::optional<TlsFailure> CheckChain() override {
        if (certificate_ == "trusted") return std::nullopt;
        return TlsFailure{TlsFailure::Kind::CertificateNotTrusted, CertificateProblem::Expired, 0, "", {}};
    }
    [[nodiscard]] bool Resumed() const override { return false; }
    ReadStep Decrypt(std::string_view incoming, std::string& plain, std::string& /*outgoing*/) override {
        pending_ += incoming;
        const std::size_t before = plain.size();
        for (;;) {
            const auto marker = pending_.find('<');
            plain += pending_.substr(0, marker);
            pending_.erase(0, marker);
            // Data comes out before what follows it is looked at.
            if (pending_.empty() || plain.size() > before) break;
            const auto end = pending_.find('>');
            if (end == std::string::npos) break;  // a record not whole yet
            const std::string what = pending_.substr(0, end + 1);
            pending_.erase(0, end + 1);
            if (what == "<close>") return ReadStep::Closed;
            if (what == "<bad>") {
                failure_ = TlsFailure{TlsFailure::Kind::StreamBroken, CertificateProblem::Other, 0, "bad record mac", {}};
                return ReadStep::Failed;
            }
        }
        return plain.size() > before ? ReadStep::Data : ReadStep::WantInput;
    }
    bool Encrypt(std::string_view plain, std::string& outgoing) override {
        outgoing += plain;
        return true;
    }
    void Close(std::string& outgoing) override { outgoing += "<close>"; }
    [[nodiscard]] const TlsFailure& Failure() const override { return failure_; }

private:
    bool helloSent_ = false;
    std::string pending_;
    std::string certificate_;
    TlsFailure failure_;
};

int clientsMade = 0;

class StandInClient final : public platform::TlsClient {
public:
    std::unique_ptr<platform::TlsSession> NewSession(const platform::TlsPeer& /*peer*/, TlsFailure& /*failure*/) override {
        return std::make_unique<StandInSession>();
    }
};

std::unique_ptr<platform::TlsClient> MakeStandIn() {
    ++clientsMade;
    return std::make_unique<StandInClient>();
}

std::unique_ptr<platform::TlsClient> MakeNone() {
    ++clientsMade;
    return nullptr;
}

platform::TransportFactory SecuredBy(ScriptedPeer& peer, platform::TlsTransport::TlsClientMaker maker = &MakeStandIn) {
    return [&peer, maker] {
        return std::make_unique<platform::TlsTransport>(peer.Factory()(), maker, kHandshakeLimit);
    };
}

std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

Outcome Fetch(TIdHTTP& http, const std::string& service = kSecureService) { return test::Fetch(http, service); }

TEST(TlsStreamTest, TheRequestGoesInsideTheSecuredStreamAndAKeptConnectionIsSecuredOnce) {
    ScriptedPeer peer({PeerScript()
                           .Deliver("cert:trusted\n")
                           .AwaitRequest()
                           .Deliver(Ok("1.2.3.4"))
                           .AwaitRequest()
                           .Deliver(Ok("1.2.3.5"))});
    TIdHTTP http(SecuredBy(peer));
    EXPECT_EQ(Fetch(http), (Outcome{"1.2.3.4", "", ""}));
    EXPECT_EQ(Fetch(http), (Outcome{"1.2.3.5", "", ""}));
    EXPECT_EQ(peer.Connections(), 1);
    EXPECT_EQ(peer.Sent(0), "hello\n" + std::string(kRequest) + kRequest);
}

TEST(TlsStreamTest, AFailedHandshakeSendsNothingOfTheRequest) {
    const struct {
        const char* name;
        PeerScript script;
        Outcome outcome;
        std::chrono::milliseconds clock;
    } cases[] = {
        {"a stall", PeerScript().Deliver("cert:tru").Stall(60000),
         {"", "ETlsHandshakeFailed", "The address service did not complete the secure connection in time."},
         kHandshakeLimit},
        {"a close", PeerScript().Close(),
         {"", "ETlsHandshakeFailed", "The address service closed the connection before the secure connection was set up."},
         {}},
        {"a reset", PeerScript().Reset(), {"", "EIdSocketError", "Socket Error # 10054\r\nConnection reset by peer."}, {}},
        {"an alert", PeerScript().Deliver("alert:40\n"),
         {"", "ETlsAlert", "The address service refused the secure connection with TLS alert 40 (handshake_failure)."},
         {}},
        {"a certificate not trusted", PeerScript().Deliver("cert:old\n"),
         {"", "ETlsCertificateNotTrusted", "The address service's certificate is not trusted: it has expired."},
         {}},
        {"a termination request", PeerScript().Terminate(), {"", "EAbort", "Operation aborted"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({c.script});
        TIdHTTP http(SecuredBy(peer));
        EXPECT_EQ(Fetch(http), c.outcome);
        EXPECT_EQ(peer.Sent(0), "hello\n");
        EXPECT_EQ(peer.Now(), c.clock);
        EXPECT_TRUE(peer.ClosedByClient(0));
    }
}

TEST(TlsStreamTest, APinnedCertificateIsCheckedInPlaceOfTheRoots) {
    const platform::Sha256Digest ownPin = platform::CertificateSha256("own");
    const struct {
        const char* name;
        const char* certificate;
        std::optional<platform::Sha256Digest> pin;
        Outcome outcome;
    } cases[] = {
        {"the pinned one, which no root vouches for", "own", ownPin, {"1.2.3.4", "", ""}},
        {"a trusted one that is not the pinned one", "trusted", ownPin,
         {"", "ETlsCertificateNotTrusted",
          "The address service's certificate is not trusted: its SHA-256 hash is not the pinned one."}},
        {"none at all", "", ownPin,
         {"", "ETlsCertificateNotTrusted", "The address service's certificate is not trusted: the service sent none."}},
        {"no pin: the roots", "own", std::nullopt,
         {"", "ETlsCertificateNotTrusted", "The address service's certificate is not trusted: it has expired."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({PeerScript().Deliver(std::string("cert:") + c.certificate + "\n").AwaitRequest().Deliver(Ok("1.2.3.4"))});
        TIdHTTP http(SecuredBy(peer));
        http.PinCertificate(c.pin);
        EXPECT_EQ(Fetch(http), c.outcome);
    }
}

// A body read until the close is whole only when the TLS close ends it: a
// plain close may be someone on the way cutting the address short.
TEST(TlsStreamTest, OnlyTheTlsCloseEndsABodyReadUntilTheClose) {
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    const struct {
        const char* name;
        PeerScript script;
        Outcome outcome;
    } cases[] = {
        {"the TLS close", PeerScript().Deliver("cert:trusted\n").AwaitRequest().Deliver(head + "1.2.3.45<close>").Close(),
         {"1.2.3.45", "", ""}},
        {"a plain close", PeerScript().Deliver("cert:trusted\n").AwaitRequest().Deliver(head + "1.2.3.4").Close(),
         {"", "ETlsStreamBroken", kCutCloseMessage}},
        {"a record that does not verify",
         PeerScript().Deliver("cert:trusted\n").AwaitRequest().Deliver(head + "1.2.3.4<bad>"),
         {"", "ETlsStreamBroken", "The secure connection to the address service broke: bad record mac."}},
        // A counted body knows its end, so a plain close after it cuts nothing.
        {"a counted body and a plain close", PeerScript().Deliver("cert:trusted\n").AwaitRequest().Deliver(Ok("1.2.3.4")).Close(),
         {"1.2.3.4", "", ""}},
        {"a counted body cut short by a plain close",
         PeerScript().Deliver("cert:trusted\n").AwaitRequest().Deliver("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\n").Close(),
         {"", "ETlsStreamBroken", kCutCountedBodyMessage}},
        {"a counted body cut short in its middle by a plain close",
         PeerScript()
             .Deliver("cert:trusted\n")
             .AwaitRequest()
             .Deliver("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\n1.2.3")
             .Close(),
         {"", "ETlsStreamBroken", kCutCountedBodyMessage}},
        // The service itself ended the stream: what it sent is what it had to say.
        {"a counted body cut short by the TLS close",
         PeerScript()
             .Deliver("cert:trusted\n")
             .AwaitRequest()
             .Deliver("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\n1.2.3<close>")
             .Close(),
         {"1.2.3", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({c.script});
        TIdHTTP http(SecuredBy(peer));
        EXPECT_EQ(Fetch(http), c.outcome);
    }
}

// While the connection is kept, the server may send messages of TLS's own (a
// session ticket) that carry no data, or close it with the TLS close: the
// look before reuse keeps the first and reconnects quietly after the second.
TEST(TlsStreamTest, WhatComesOnAKeptConnectionBeforeTheNextRefresh) {
    {
        SCOPED_TRACE("a ticket");
        ScriptedPeer peer({PeerScript()
                               .Deliver("cert:trusted\n")
                               .AwaitRequest()
                               .Deliver(Ok("1.2.3.4") + "<ticket>")
                               .AwaitRequest()
                               .Deliver(Ok("1.2.3.5"))});
        TIdHTTP http(SecuredBy(peer));
        EXPECT_EQ(Fetch(http), (Outcome{"1.2.3.4", "", ""}));
        EXPECT_EQ(Fetch(http), (Outcome{"1.2.3.5", "", ""}));
        EXPECT_EQ(peer.Connections(), 1);
    }
    {
        SCOPED_TRACE("the TLS close");
        ScriptedPeer peer({PeerScript().Deliver("cert:trusted\n").AwaitRequest().Deliver(Ok("1.2.3.4") + "<close>").Close(),
                           PeerScript().Deliver("cert:trusted\n").AwaitRequest().Deliver(Ok("1.2.3.5"))});
        TIdHTTP http(SecuredBy(peer));
        EXPECT_EQ(Fetch(http), (Outcome{"1.2.3.4", "", ""}));
        EXPECT_EQ(Fetch(http), (Outcome{"1.2.3.5", "", ""}));
        EXPECT_EQ(peer.Connections(), 2);
        // The client answered the close with its own.
        EXPECT_EQ(peer.Sent(0), "hello\n" + std::string(kRequest) + "<close>");
    }
}

TEST(TlsStreamTest, APlainServiceNeverLoadsTheTlsLibraryAndOneThatCannotBeLoadedIsSaidSo) {
    clientsMade = 0;
    ScriptedPeer peer({PeerScript().AwaitRequest().Deliver(Ok("1.2.3.4")), PeerScript()});
    TIdHTTP http(SecuredBy(peer, &MakeNone));
    EXPECT_EQ(Fetch(http, "127.0.0.1"), (Outcome{"1.2.3.4", "", ""}));
    EXPECT_EQ(peer.Sent(0), kRequest);
    EXPECT_EQ(clientsMade, 0);
    EXPECT_EQ(Fetch(http), (Outcome{"", "ETlsUnavailable", "The system's TLS library could not be loaded."}));
    EXPECT_EQ(clientsMade, 1);
    EXPECT_EQ(peer.Sent(1), "");
}

// The fetch's limits hold through TLS as over the plain stream, and a
// whole-fetch limit bounds the handshake too.
TEST(TlsStreamTest, TheFetchLimitsHoldThroughTls) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n";
    PeerScript drip = PeerScript().Deliver("cert:trusted\n").AwaitRequest().Deliver(head);
    for (const char c : std::string("1.2.3.4")) drip.Stall(20000).Deliver(std::string(1, c));
    const struct {
        const char* name;
        PeerScript script;
        FetchLimits limits;
        Outcome outcome;
        std::chrono::milliseconds clock;
    } cases[] = {
        {"silent after the request", PeerScript().Deliver("cert:trusted\n").AwaitRequest().Deliver(head + "1.2").Stall(3600000),
         {}, {"", "EIdReadTimeout", "Read Timeout"}, std::chrono::milliseconds(30000)},
        {"a body dripping a byte at a time", drip, {}, {"", "EIdReadTimeout", "Read Timeout"},
         std::chrono::milliseconds(120000)},
        {"a handshake past the whole-fetch limit", PeerScript().Deliver("cert:tru").Stall(60000),
         {.whole = std::chrono::milliseconds(300)},
         {"", "ETlsHandshakeFailed", "The address service did not complete the secure connection in time."},
         std::chrono::milliseconds(300)},
        {"a reply past the whole-fetch limit", PeerScript().Deliver("cert:trusted\n").AwaitRequest().Stall(60000),
         {.whole = std::chrono::milliseconds(300)}, {"", "EIdReadTimeout", "Read Timeout"}, std::chrono::milliseconds(300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({c.script});
        TIdHTTP http(SecuredBy(peer), platform::AddressFamily::IPv4, c.limits);
        EXPECT_EQ(Fetch(http), c.outcome);
        EXPECT_EQ(peer.Now(), c.clock);
        EXPECT_TRUE(peer.ClosedByClient(0));
    }
}

}  // namespace
}  // namespace tovrin::net
