// Feeds arbitrary replies to the HTTP client over the in-memory peer, three
// fetches per input on one client, so that whatever one fetch leaves behind
// (a kept connection with bytes waiting, cookies, a Basic challenge, a read
// timeout) meets the next.
//
// An input is a plan of kPlanBytes control bytes, then the replies, one per
// fetch, separated by kSeparator; when there are fewer replies than fetches,
// the last one answers the rest. The plan says, for each reply, how its bytes
// are cut into deliveries, what happens at one place inside it (a reset, a
// stall on the peer's clock, a close, a receive error, a termination
// request), and what the peer does once it is sent: keep the connection for
// the next request, close, reset, stall, or fall silent.
//
// Beyond "no crash, no hang", every fetch must end with a body or one of our
// own exceptions; a plain counted or chunked 200 reply that the client reads
// from its first byte (ReferenceReader decides) must give exactly the body
// the reference reads; the cookie store and every request head the peer
// receives must stay within their limits and never split a line; and the
// client's buffer and the body it returns stay bounded.
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/AddressPage.h"
#include "net/Connection.h"
#include "net/CookieStore.h"
#include "net/HttpTestSeam.h"
#include "net/IdHTTP.h"
#include "net/UrlParts.h"
#include "tests/support/ScriptedPeer.h"
#include "base/Exception.h"
#include "base/TextTrim.h"

namespace {

using tovrin::test::PeerScript;
using tovrin::test::ScriptedPeer;

constexpr std::size_t kFetches = 3;
constexpr std::size_t kPlanBytesPerReply = 4;
constexpr std::size_t kPlanBytes = kPlanBytesPerReply * kFetches;
constexpr std::string_view kSeparator = "<<next>>";

// The request head the client sends: the fixed lines (host, agent,
// authorization) take a few hundred bytes; the "Cookie" line adds its limit.
constexpr std::size_t kMostCookieLineBytes = tovrin::net::CookieStore::kMaxCookieLineBytes;
constexpr std::size_t kMostRequestHeadBytes = 1024 + kMostCookieLineBytes;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "reply_fuzzer: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

// ------------------------------------------------------- reference decoder
//
// A deliberately narrow reader of replies: it knows only the plainest form of
// a successful reply, and for that form says what the body is. Anything it is
// unsure of (folding, cookies, redirects, ranges, two framings, odd numbers)
// it leaves alone, and then only the general checks apply.

bool IsPrintable(char c) noexcept { return c >= 0x20 && c <= 0x7E; }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) noexcept {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool SameLetters(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (tovrin::AsciiLower(a[i]) != tovrin::AsciiLower(b[i])) return false;
    }
    return true;
}

class ReferenceReader {
public:
    explicit ReferenceReader(std::string_view reply) : reply_(reply) {}

    // The body of a plain successful reply at the start of the bytes, and
    // how many bytes the reply takes; nullopt for every other reply.
    std::optional<std::pair<std::string, std::size_t>> Read() {
        const auto status = Line();
        if (!status || !IsPlainOkStatus(*status)) return std::nullopt;
        std::optional<std::size_t> length;
        bool chunked = false;
        for (std::size_t count = 0;; ++count) {
            const auto line = Line();
            if (!line || count > 100) return std::nullopt;
            if (line->empty()) break;
            const auto colon = line->find(": ");
            if (colon == std::string_view::npos || colon == 0) return std::nullopt;
            const std::string_view name = line->substr(0, colon);
            const std::string_view value = line->substr(colon + 2);
            for (const char c : name) {
                if (!IsLetter(c) && !IsDigit(c) && c != '-') return std::nullopt;
            }
            if (value.empty() || value.front() == ' ' || value.back() == ' ') return std::nullopt;
            for (const std::string_view unsure : {"Location", "Content-Range", "Set-Cookie", "Set-Cookie2"}) {
                if (SameLetters(name, unsure)) return std::nullopt;
            }
            if (SameLetters(name, "Content-Length")) {
                if (length || value.size() > 9 || (value.size() > 1 && value.front() == '0')) return std::nullopt;
                std::size_t number = 0;
                for (const char c : value) {
                    if (!IsDigit(c)) return std::nullopt;
                    number = number * 10 + static_cast<std::size_t>(c - '0');
                }
                length = number;
            } else if (SameLetters(name, "Transfer-Encoding")) {
                if (chunked || value != "chunked") return std::nullopt;
                chunked = true;
            }
        }
        if (length.has_value() == chunked) return std::nullopt;  // exactly one framing
        std::string body;
        if (length) {
            if (reply_.size() - position_ < *length) return std::nullopt;
            body.assign(reply_.substr(position_, *length));
            position_ += *length;
            return std::pair(std::move(body), position_);
        }
        for (;;) {
            const auto sizeLine = Line();
            if (!sizeLine || sizeLine->empty() || sizeLine->size() > 7) return std::nullopt;
            if (sizeLine->size() > 1 && sizeLine->front() == '0') return std::nullopt;
            std::size_t size = 0;
            for (const char c : *sizeLine) {
                if (!IsHexDigit(c)) return std::nullopt;
                size = size * 16 + static_cast<std::size_t>(IsDigit(c) ? c - '0' : tovrin::AsciiLower(c) - 'a' + 10);
            }
            if (size == 0) {
                const auto last = Line();
                if (!last || !last->empty()) return std::nullopt;
                return std::pair(std::move(body), position_);
            }
            if (reply_.size() - position_ < size) return std::nullopt;
            body.append(reply_.substr(position_, size));
            position_ += size;
            const auto end = Line();
            if (!end || !end->empty()) return std::nullopt;
        }
    }

private:
    // A line of printable characters ending in CR LF, without them.
    std::optional<std::string_view> Line() {
        const auto end = reply_.find("\r\n", position_);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = reply_.substr(position_, end - position_);
        // Well inside the connection's limit, the carriage return counted.
        if (line.size() >= tovrin::net::Connection::kMaxLineLength / 2) return std::nullopt;
        for (const char c : line) {
            if (!IsPrintable(c)) return std::nullopt;
        }
        position_ = end + 2;
        return line;
    }

    // "HTTP/1.1 200 OK" or "HTTP/1.0 200", the reason made of words of letters.
    static bool IsPlainOkStatus(std::string_view line) {
        if (!line.starts_with("HTTP/1.1 200") && !line.starts_with("HTTP/1.0 200")) return false;
        std::string_view reason = line.substr(12);
        if (reason.empty()) return true;
        if (reason.front() != ' ' || reason.size() == 1 || reason.back() == ' ') return false;
        reason.remove_prefix(1);
        char previous = ' ';
        for (const char c : reason) {
            if (!IsLetter(c) && !(c == ' ' && previous != ' ')) return false;
            previous = c;
        }
        return true;
    }

    std::string_view reply_;
    std::size_t position_ = 0;
};

// ------------------------------------------------------------------ the plan

// Piece sizes around the line limit and the receive size; 0 is "the rest".
constexpr std::size_t kPieceSizes[16] = {0,    1,    2,     3,     5,     8,     13,    64,
                                         4095, 4096, 16383, 16385, 32767, 32768, 32769, 65536};
constexpr std::size_t kMostPieces = 64;
constexpr int kStallMilliseconds[8] = {1, 999, 1999, 2000, 2001, 5000, 60000, 0};
constexpr int kReceiveErrors[4] = {10054, 10053, 10058, 10060};

enum class Event { None, Reset, Stall, Close, FailReceive, Terminate };
enum class Ending { Keep, Close, Reset, Silent, StallThenClose };

struct ReplyPlan {
    std::string bytes;
    std::size_t firstPiece = 0;
    std::size_t nextPieces = 0;
    Event event = Event::None;
    std::size_t eventAt = 0;  // bytes of the reply delivered before the event
    int eventNumber = 0;      // milliseconds of a stall, or a receive error
    Ending ending = Ending::Keep;
};

std::vector<ReplyPlan> ReadPlans(std::string_view input) {
    std::uint8_t plan[kPlanBytes] = {};
    const std::size_t planned = std::min(input.size(), kPlanBytes);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(input.data()), planned, plan);
    input.remove_prefix(planned);

    std::vector<std::string> replies;
    for (;;) {
        const auto separator = input.find(kSeparator);
        replies.emplace_back(input.substr(0, separator));
        if (separator == std::string_view::npos || replies.size() == kFetches) break;
        input.remove_prefix(separator + kSeparator.size());
    }
    while (replies.size() < kFetches) replies.push_back(replies.back());

    std::vector<ReplyPlan> plans(kFetches);
    for (std::size_t k = 0; k < kFetches; ++k) {
        const std::uint8_t* control = plan + k * kPlanBytesPerReply;
        ReplyPlan& p = plans[k];
        p.bytes = std::move(replies[k]);
        p.firstPiece = kPieceSizes[control[0] & 0xF];
        p.nextPieces = kPieceSizes[control[0] >> 4];
        p.event = static_cast<Event>((control[1] & 0x7) % 6);
        p.eventNumber = p.event == Event::FailReceive ? kReceiveErrors[(control[1] >> 3) & 0x3]
                                                      : kStallMilliseconds[(control[1] >> 3) & 0x7];
        p.eventAt = p.bytes.size() * control[2] / 255;
        p.ending = static_cast<Ending>(control[3] % 5);
    }
    return plans;
}

// The steps of one reply: its pieces, with the event at its place.
void AddReply(PeerScript& script, const ReplyPlan& plan) {
    script.AwaitRequest();
    const std::string_view bytes = plan.bytes;
    bool eventDone = plan.event == Event::None;
    const auto event = [&] {
        switch (plan.event) {
            case Event::None: break;
            case Event::Reset: script.Reset(); break;
            case Event::Stall: script.Stall(plan.eventNumber); break;
            case Event::Close: script.Close(); break;
            case Event::FailReceive: script.FailReceive(plan.eventNumber); break;
            case Event::Terminate: script.Terminate(); break;
        }
        eventDone = true;
    };
    std::size_t offset = 0;
    std::size_t pieces = 0;
    for (bool first = true; offset < bytes.size(); first = false) {
        // Past kMostPieces the rest comes whole: every receive costs the
        // client a buffer of the receive size, and a long reply cut byte by
        // byte would take the fuzzer's time without reaching anything new.
        const std::size_t wanted = ++pieces > kMostPieces ? 0 : first ? plan.firstPiece : plan.nextPieces;
        std::size_t piece = wanted == 0 ? bytes.size() - offset : std::min(wanted, bytes.size() - offset);
        if (!eventDone && plan.eventAt >= offset && plan.eventAt < offset + piece) {
            if (plan.eventAt == offset) {
                event();
            } else {
                piece = plan.eventAt - offset;
            }
        }
        script.Deliver(bytes.substr(offset, piece));
        offset += piece;
    }
    if (!eventDone) event();
}

// The peer's connections: each script plays replies from one on for as long
// as the plan keeps the connection; the next connection takes up the next
// reply. A connection beyond the last script is refused. Also gives, for each script, the fetch its first reply answers.
std::vector<PeerScript> Scripts(const std::vector<ReplyPlan>& plans, std::vector<std::size_t>& firstReplyOf) {
    std::vector<PeerScript> scripts;
    for (std::size_t k = 0; k < plans.size();) {
        PeerScript script;
        firstReplyOf.push_back(k);
        for (;;) {
            AddReply(script, plans[k]);
            const Ending ending = plans[k].ending;
            // After a reset, a close or a termination request the client
            // needs a new connection, and the next reply goes there.
            const Event event = plans[k].event;
            const bool connectionOver = event == Event::Reset || event == Event::Close || event == Event::Terminate;
            ++k;
            if (connectionOver) break;
            if (ending == Ending::Keep && k < plans.size()) continue;
            switch (ending) {
                case Ending::Keep:
                case Ending::Silent: break;
                case Ending::Close: script.Close(); break;
                case Ending::Reset: script.Reset(); break;
                case Ending::StallThenClose: script.Stall(2500).Close(); break;
            }
            break;
        }
        scripts.push_back(std::move(script));
    }
    return scripts;
}

// Whether the reply reaches the client whole, up to `end`, with nothing but
// cuts and stalls on the way (a successful reply waits up to the client's
// silence limit, so a shorter stall only moves the clock).
bool ShortStall(const ReplyPlan& plan) {
    return plan.event == Event::Stall && plan.eventNumber < tovrin::net::FetchLimits{}.silence.count();
}

bool ArrivesWhole(const ReplyPlan& plan, std::size_t end) {
    return plan.event == Event::None || ShortStall(plan) || plan.eventAt >= end;
}

// ------------------------------------------------------------------ the checks

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

void CheckCookies(const tovrin::net::TIdHTTP& http) {
    const tovrin::net::CookieStore* store = tovrin::net::ForTesting::HttpProbe::CookiesOf(http);
    if (store == nullptr) return;
    Check(store->Cookies().size() <= tovrin::net::CookieStore::kMaxCookies, "the cookie store holds too many");
    for (const auto& cookie : store->Cookies()) {
        Check(cookie.name.size() + cookie.value.size() <= tovrin::net::CookieStore::kMaxCookieBytes,
              "the cookie store keeps a cookie past its size limit");
        Check(!HasLineBreakOrNul(cookie.name) && !HasLineBreakOrNul(cookie.value),
              "the cookie store keeps a cookie that would split the request head");
    }
}

// Every request head the client sent: a request line, the header lines we
// send, each on a line of its own (never folded), within their limits.
void CheckRequests(std::string_view sent) {
    while (!sent.empty()) {
        const auto end = sent.find("\r\n\r\n");
        Check(end != std::string_view::npos, "the client sent a request head without its end");
        std::string_view head = sent.substr(0, end + 2);
        sent.remove_prefix(end + 4);
        Check(head.size() <= kMostRequestHeadBytes, "a request head is larger than its limit");
        Check(head.starts_with("GET /"), "a request does not start with its request line");
        bool cookieSeen = false;
        for (bool first = true; !head.empty(); first = false) {
            const auto lineEnd = head.find("\r\n");
            const std::string_view line = head.substr(0, lineEnd);
            head.remove_prefix(lineEnd + 2);
            Check(!HasLineBreakOrNul(line), "a request line holds a line break or a NUL");
            if (first) continue;
            Check(!line.empty(), "a request head has an empty line inside");
            Check(line.front() != ' ' && line.front() != '\t', "a request head holds a folded line");
            if (line.starts_with("Cookie: ")) {
                Check(!cookieSeen, "a request carries two Cookie lines");
                Check(line.size() <= kMostCookieLineBytes, "a Cookie line is larger than its limit");
                cookieSeen = true;
                continue;
            }
            const bool known = line.starts_with("Content-Type: ") || line.starts_with("Host: ") ||
                               line.starts_with("Accept: ") || line.starts_with("User-Agent: ") ||
                               line.starts_with("Authorization: ") || line.starts_with("Proxy-Authorization: ");
            Check(known, "a request head holds a line we never send");
        }
    }
}

}  // namespace

// Every input makes and frees a receive area and replies of up to tens of
// kilobytes; left to its defaults the allocator hands the top of the heap
// back to the system after each and takes it again for the next, a system
// call and page faults per input for nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)mallopt(M_TRIM_THRESHOLD, 64 << 20);
    (void)mallopt(M_MMAP_THRESHOLD, 64 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string url = tovrin::app::AddressPageUrl("127.0.0.1");
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<ReplyPlan> plans = ReadPlans(input);
    std::vector<std::size_t> firstReplyOf;
    ScriptedPeer peer(Scripts(plans, firstReplyOf));
    tovrin::net::TIdHTTP http(peer.Factory());
    std::size_t served = 0;
    for (const ReplyPlan& plan : plans) served += plan.bytes.size();

    // Whether the next fetch reads a kept connection from the first byte of its reply.
    bool nextStartsClean = false;
    for (std::size_t fetch = 0; fetch < kFetches; ++fetch) {
        const int connectionsBefore = peer.Connections();
        const bool bufferEmpty = tovrin::net::ForTesting::HttpProbe::ConnectionOf(http).BufferedBytes() == 0;
        std::optional<std::string> body;
        try {
            body = http.Get(url);
        } catch (const tovrin::Exception&) {
            // Every way a reply can fail ends here, with a message for the user.
        }
        CheckCookies(http);
        // A counted read fills up to a chunk less a byte, and one receive
        // adds up to a chunk; whatever a kept connection carries over, no more.
        const std::size_t buffered = tovrin::net::ForTesting::HttpProbe::ConnectionOf(http).BufferedBytes();
        Check(buffered <= 2 * tovrin::net::Connection::kReceiveSize, "the connection buffers more than two receives");
        // The reply head is a value of the call alone: nothing of it outlives the fetch.
        if (body) Check(body->size() <= served, "a body holds more bytes than were served");

        // Which reply the fetch read from its first byte, if any.
        const ReplyPlan& plan = plans[fetch];
        const int opened = peer.Connections() - connectionsBefore;
        const bool clean =
            (opened == 1 && firstReplyOf.size() > static_cast<std::size_t>(connectionsBefore) &&
             firstReplyOf[static_cast<std::size_t>(connectionsBefore)] == fetch) ||
            (opened == 0 && nextStartsClean && bufferEmpty);
        nextStartsClean = false;
        if (!clean) continue;
        const auto reference = ReferenceReader(plan.bytes).Read();
        if (!reference || !ArrivesWhole(plan, reference->second)) continue;
        Check(body.has_value(), "a plain successful reply failed");
        Check(*body == reference->first, "a plain successful reply gave another body");
        // A reply with nothing after it leaves a kept connection ready for
        // the next, unless a reset, close or error waits behind it.
        nextStartsClean = reference->second == plan.bytes.size() && plan.ending == Ending::Keep &&
                          (plan.event == Event::None || ShortStall(plan));
    }
    CheckRequests(peer.Sent());
    return 0;
}
