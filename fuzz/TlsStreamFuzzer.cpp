// Feeds arbitrary servers to the TLS stream (net/transport/TlsTransport.h) over
// the in-memory peer and a stand-in TLS session whose records are the plain
// bytes, two fetches per input on one client, so that what one connection
// leaves (bytes the session still holds, a ticket, the TLS close, a cut)
// meets the next fetch.
//
// An input is a plan of kPlanBytes control bytes, then one server per
// connection, separated by kSeparator. A server's bytes up to kRequestMark
// come before the client's request (the handshake), the rest after it. The
// stand-in's wire: the client says "hello\n"; the server's lines
// "cert:<certificate>\n" end the handshake, "alert:<number>\n" fails it and
// "more\n" asks for another round ("again\n"). After it, bytes are data but
// for "<close>" (the TLS close), "<bad>" (a record that does not verify),
// "<ticket>" (a message of TLS's own) and "<update>" (one the client must
// answer). The plan says whether the certificate is pinned, how much plain
// text one decryption gives (the rest stays in the session, as a real
// engine holds whole records it has not handed out yet), and for each
// connection how its bytes are cut and what happens at one place in them (a
// stall past or within the handshake limit, a close, a reset).
//
// Beyond "no crash, no hang", every fetch ends with a body or one of our own
// exceptions; no byte of a request leaves on a connection whose handshake
// did not end with a certificate the client accepts; a first handshake that
// the server holds past its limit fails the fetch; a plain counted reply on
// a first connection without incident gives exactly its body.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/AddressPage.h"
#include "net/IdHTTP.h"
#include "tests/support/ScriptedPeer.h"
#include "base/Exception.h"
#include "net/transport/TlsEngine.h"
#include "net/transport/TlsTransport.h"

namespace {

using tovrin::platform::CertificateProblem;
using tovrin::platform::TlsFailure;
using tovrin::test::PeerScript;
using tovrin::test::ScriptedPeer;

constexpr std::size_t kFetches = 2;
constexpr std::size_t kConnections = 2;
constexpr std::size_t kPlanBytesPerConnection = 3;
constexpr std::size_t kPlanBytes = 2 + kPlanBytesPerConnection * kConnections;
constexpr std::string_view kSeparator = "<<next>>";
constexpr std::string_view kRequestMark = "<<request>>";
constexpr std::chrono::milliseconds kHandshakeLimit{500};
constexpr std::string_view kPinnedCertificate = "own";
// The longest marker; a "<" with no ">" within this many bytes is data.
constexpr std::size_t kLongestMarker = 8;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "tls_stream_fuzzer: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

// For each session made so far, whether its handshake ended with a
// certificate the client must accept: the trusted one, or with a pin the
// pinned one. One session per connection, in order.
std::vector<bool> accepted;
bool pinned = false;
std::size_t plainPerDecrypt = 0;

class StandInSession final : public tovrin::platform::TlsSession {
public:
    StandInSession() { accepted.push_back(false); index_ = accepted.size() - 1; }

    Step Handshake(std::string_view incoming, std::string& outgoing) override {
        if (!helloSent_) {
            outgoing += "hello\n";
            helloSent_ = true;
        }
        pending_ += incoming;
        for (;;) {
            const auto end = pending_.find('\n');
            if (end == std::string::npos) return Step::WantInput;
            const std::string message = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (message == "more") {
                outgoing += "again\n";
                continue;
            }
            if (message.rfind("cert:", 0) == 0) {
                certificate_ = message.substr(5);
                accepted[index_] = pinned ? certificate_ == kPinnedCertificate : certificate_ == "trusted";
                return Step::Done;
            }
            if (message.rfind("alert:", 0) == 0) {
                failure_.kind = TlsFailure::Kind::AlertReceived;
                unsigned number = 0;
                for (const char c : message.substr(6, 3)) {
                    if (c < '0' || c > '9') break;
                    number = number * 10 + static_cast<unsigned>(c - '0');
                }
                failure_.alert = static_cast<std::uint8_t>(std::min(number, 255u));
                return Step::Failed;
            }
            failure_.kind = TlsFailure::Kind::HandshakeFailed;
            failure_.detail = "unexpected message";
            return Step::Failed;
        }
    }
    [[nodiscard]] std::string PeerCertificate() const override { return certificate_; }
    std::optional<TlsFailure> CheckChain() override {
        if (certificate_ == "trusted") return std::nullopt;
        return TlsFailure{TlsFailure::Kind::CertificateNotTrusted, CertificateProblem::Expired, 0, "", {}};
    }
    [[nodiscard]] bool Resumed() const override { return false; }
    ReadStep Decrypt(std::string_view incoming, std::string& plain, std::string& outgoing) override {
        pending_ += incoming;
        std::size_t given = 0;
        while (!pending_.empty() && given < plainPerDecrypt) {
            if (pending_.front() != '<') {
                const std::size_t take =
                    std::min({pending_.find('<'), pending_.size(), plainPerDecrypt - given});
                plain.append(pending_, 0, take);
                pending_.erase(0, take);
                given += take;
                continue;
            }
            const auto end = pending_.find('>');
            if (end == std::string::npos && pending_.size() <= kLongestMarker) break;  // not whole yet
            const std::string what = end == std::string::npos ? std::string() : pending_.substr(0, end + 1);
            // Data comes out before what follows it is looked at.
            if ((what == "<close>" || what == "<bad>") && given > 0) break;
            if (what == "<close>") {
                pending_.erase(0, end + 1);
                return ReadStep::Closed;
            }
            if (what == "<bad>") {
                pending_.erase(0, end + 1);
                failure_ = TlsFailure{TlsFailure::Kind::StreamBroken, CertificateProblem::Other, 0, "bad record mac", {}};
                return ReadStep::Failed;
            }
            if (what == "<ticket>") {
                pending_.erase(0, end + 1);
            } else if (what == "<update>") {
                pending_.erase(0, end + 1);
                outgoing += "<updated>";
            } else {
                plain += '<';
                pending_.erase(0, 1);
                ++given;
            }
        }
        return given > 0 ? ReadStep::Data : ReadStep::WantInput;
    }
    bool Encrypt(std::string_view plain, std::string& outgoing) override {
        outgoing += plain;
        return true;
    }
    void Close(std::string& outgoing) override { outgoing += "<close>"; }
    [[nodiscard]] const TlsFailure& Failure() const override { return failure_; }

private:
    std::size_t index_ = 0;
    bool helloSent_ = false;
    std::string pending_;
    std::string certificate_;
    TlsFailure failure_;
};

class StandInClient final : public tovrin::platform::TlsClient {
public:
    std::unique_ptr<tovrin::platform::TlsSession> NewSession(const tovrin::platform::TlsPeer& /*peer*/,
                                                             TlsFailure& /*failure*/) override {
        return std::make_unique<StandInSession>();
    }
};

std::unique_ptr<tovrin::platform::TlsClient> MakeStandIn() { return std::make_unique<StandInClient>(); }

// ------------------------------------------------------------------ the plan

constexpr std::size_t kPlainSizes[8] = {1, 2, 3, 7, 64, 4095, 16384, 1 << 20};
constexpr std::size_t kPieceSizes[8] = {0, 1, 2, 5, 13, 64, 4096, 16385};
// Within the handshake limit, just past it, far past it.
constexpr int kStallMilliseconds[4] = {499, 501, 10000, 60000};
constexpr std::size_t kMostPieces = 64;

enum class Event { None, Stall, Close, Reset };

struct ConnectionPlan {
    std::string handshake;
    std::string reply;
    bool awaitsRequest = false;
    std::size_t pieces = 0;
    Event event = Event::None;
    int stall = 0;
    std::size_t eventAt = 0;  // bytes of the whole server delivered before the event
};

// Delivers `bytes` in pieces, the event at its place (offsets from `base`).
void AddBytes(PeerScript& script, std::string_view bytes, std::size_t base, const ConnectionPlan& plan, bool& eventDone) {
    std::size_t offset = 0;
    std::size_t count = 0;
    while (offset < bytes.size()) {
        const std::size_t wanted = ++count > kMostPieces ? 0 : plan.pieces;
        std::size_t piece = wanted == 0 ? bytes.size() - offset : std::min(wanted, bytes.size() - offset);
        const std::size_t at = plan.eventAt;
        if (!eventDone && at >= base + offset && at < base + offset + piece) {
            if (at > base + offset) {
                piece = at - base - offset;
            } else {
                eventDone = true;
                if (plan.event == Event::Stall) script.Stall(plan.stall);
                if (plan.event == Event::Close) script.Close();
                if (plan.event == Event::Reset) script.Reset();
            }
        }
        script.Deliver(bytes.substr(offset, piece));
        offset += piece;
    }
}

PeerScript ScriptOf(const ConnectionPlan& plan) {
    PeerScript script;
    bool eventDone = plan.event == Event::None;
    AddBytes(script, plan.handshake, 0, plan, eventDone);
    if (plan.awaitsRequest) script.AwaitRequest();
    AddBytes(script, plan.reply, plan.handshake.size(), plan, eventDone);
    if (!eventDone) {
        if (plan.event == Event::Stall) script.Stall(plan.stall);
        if (plan.event == Event::Close) script.Close();
        if (plan.event == Event::Reset) script.Reset();
    }
    return script;
}

std::vector<ConnectionPlan> ReadPlans(std::string_view input, std::uint8_t (&plan)[kPlanBytes]) {
    const std::size_t planned = std::min(input.size(), kPlanBytes);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(input.data()), planned, plan);
    input.remove_prefix(planned);
    std::vector<ConnectionPlan> plans;
    for (std::size_t k = 0; k < kConnections; ++k) {
        const auto separator = input.find(kSeparator);
        const std::string_view server = input.substr(0, separator);
        ConnectionPlan p;
        const auto mark = server.find(kRequestMark);
        p.handshake = server.substr(0, mark);
        if (mark != std::string_view::npos) {
            p.awaitsRequest = true;
            p.reply = server.substr(mark + kRequestMark.size());
        }
        const std::uint8_t* control = plan + 2 + k * kPlanBytesPerConnection;
        p.pieces = kPieceSizes[control[0] & 0x7];
        p.event = static_cast<Event>(control[1] & 0x3);
        p.stall = kStallMilliseconds[(control[1] >> 2) & 0x3];
        p.eventAt = (p.handshake.size() + p.reply.size()) * control[2] / 255;
        plans.push_back(std::move(p));
        if (separator == std::string_view::npos) break;
        input.remove_prefix(separator + kSeparator.size());
    }
    return plans;
}

// The body of "HTTP/1.1 200 OK\r\nContent-Length: N\r\n\r\n" and N bytes,
// with nothing else; none for any other text.
std::optional<std::string> PlainCountedBody(std::string_view text) {
    constexpr std::string_view head = "HTTP/1.1 200 OK\r\nContent-Length: ";
    if (!text.starts_with(head)) return std::nullopt;
    text.remove_prefix(head.size());
    std::size_t length = 0;
    std::size_t digits = 0;
    while (digits < text.size() && digits < 6 && text[digits] >= '0' && text[digits] <= '9') {
        length = length * 10 + static_cast<std::size_t>(text[digits++] - '0');
    }
    if (digits == 0 || (digits > 1 && text.front() == '0')) return std::nullopt;
    text.remove_prefix(digits);
    if (!text.starts_with("\r\n\r\n")) return std::nullopt;
    text.remove_prefix(4);
    if (text.size() != length) return std::nullopt;
    return std::string(text);
}

// What the stand-in makes plain of a server's data: the markers of TLS's own
// left out. None when it holds a close or a bad record, or a "<" that may
// begin one.
std::optional<std::string> PlainOf(std::string_view data) {
    std::string plain;
    for (;;) {
        const auto marker = data.find('<');
        plain += data.substr(0, marker);
        if (marker == std::string_view::npos) return plain;
        data.remove_prefix(marker);
        if (data.starts_with("<ticket>")) {
            data.remove_prefix(8);
        } else if (data.starts_with("<update>")) {
            data.remove_prefix(8);
        } else {
            return std::nullopt;
        }
    }
}

// Whether the server stalls longer than the handshake may take before the
// handshake's last message (the first line but "more") is whole.
bool StallsPastTheHandshakeLimit(const ConnectionPlan& plan) {
    if (plan.event != Event::Stall || plan.stall <= kHandshakeLimit.count()) return false;
    std::size_t start = 0;
    for (;;) {
        const auto end = plan.handshake.find('\n', start);
        if (end == std::string::npos) return true;  // never whole: it fails anyway
        if (std::string_view(plan.handshake).substr(start, end - start) != "more") return plan.eventAt <= end;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string url = tovrin::app::AddressPageUrl("https://127.0.0.1");
    static const tovrin::platform::Sha256Digest pin = tovrin::platform::CertificateSha256(kPinnedCertificate);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::uint8_t plan[kPlanBytes] = {};
    const std::vector<ConnectionPlan> plans = ReadPlans(input, plan);
    pinned = (plan[0] & 1) != 0;
    plainPerDecrypt = kPlainSizes[plan[1] & 0x7];
    accepted.clear();

    std::vector<PeerScript> scripts;
    for (const ConnectionPlan& p : plans) scripts.push_back(ScriptOf(p));
    ScriptedPeer peer(std::move(scripts));
    tovrin::net::TIdHTTP http([&peer] {
        return std::make_unique<tovrin::platform::TlsTransport>(peer.Factory()(), &MakeStandIn, kHandshakeLimit);
    });
    if (pinned) http.PinCertificate(pin);
    std::size_t served = 0;
    for (const ConnectionPlan& p : plans) served += p.handshake.size() + p.reply.size();

    for (std::size_t fetch = 0; fetch < kFetches; ++fetch) {
        const int connectionsBefore = peer.Connections();
        std::optional<std::string> body;
        try {
            body = http.Get(url);
        } catch (const tovrin::Exception&) {
            // Every way a server can fail ends here, with a message for the user.
        }
        if (body) Check(body->size() <= served, "a body holds more bytes than were served");
        if (fetch != 0 || connectionsBefore != 0 || peer.Connections() != 1) continue;
        if (StallsPastTheHandshakeLimit(plans[0])) Check(!body, "a handshake held past its limit went on");
        // The first fetch on the first connection: a plain counted reply
        // after an accepted handshake, with nothing on the way, is read whole.
        const ConnectionPlan& p = plans[0];
        const bool uneventful = p.event == Event::None || (p.event == Event::Stall && p.stall < kHandshakeLimit.count());
        if (!uneventful || !p.awaitsRequest || p.handshake.find('\n') == std::string::npos) continue;
        const std::string_view firstLine = std::string_view(p.handshake).substr(0, p.handshake.find('\n'));
        const bool acceptable = pinned ? firstLine == "cert:own" : firstLine == "cert:trusted";
        if (!acceptable || p.handshake.size() != firstLine.size() + 1) continue;
        const auto plain = PlainOf(p.reply);
        const auto expected = plain ? PlainCountedBody(*plain) : std::nullopt;
        if (!expected) continue;
        Check(body.has_value(), "a plain counted reply over an accepted handshake failed");
        Check(*body == *expected, "a plain counted reply gave another body");
    }
    Check(accepted.size() <= static_cast<std::size_t>(peer.Connections()), "more sessions than connections");
    for (int k = 0; k < peer.Connections(); ++k) {
        const bool wasAccepted = static_cast<std::size_t>(k) < accepted.size() && accepted[static_cast<std::size_t>(k)];
        if (!wasAccepted) {
            Check(peer.Sent(k).find("GET ") == std::string::npos,
                  "a request left before the certificate was accepted");
        }
    }
    return 0;
}
