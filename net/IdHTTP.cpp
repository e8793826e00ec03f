#include "net/IdHTTP.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include "net/BodyRoom.h"
#include "net/CookieStore.h"
#include "net/IdExceptions.h"
#include "net/ReplyFields.h"
#include "net/TlsFailureText.h"
#include "net/UrlParts.h"
#include "base/ScopeGuard.h"
#include "base/TextTrim.h"
#include "net/transport/WinsockErrors.h"

namespace tovrin::net {
namespace {

constexpr const char* kContentType = "text/html";
constexpr const char* kAccept = "text/html, */*";
constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
// Base64 of ":": an empty user name and an empty password.
constexpr const char* kEmptyBasicCredentials = "Basic Og==";

// The peer a secured connection to `host` is checked against: an IPv6
// literal without its brackets.
platform::TlsPeer TlsPeerFor(std::string_view host, const std::optional<platform::Sha256Digest>& pin) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return platform::TlsPeer{std::string(host), pin};
}

// "The proxy host:port answered 407 Proxy Authentication Required": the
// status line without its version.
std::string ProxyAnsweredMessage(const ProxyServer& proxy, std::string_view statusLine) {
    if (const auto space = statusLine.find(' '); space != std::string_view::npos) statusLine.remove_prefix(space + 1);
    return "The proxy " + proxy.Name() + " answered " + std::string(Trim(statusLine));
}

[[noreturn]] void RaiseTooLarge(const std::string& what) {
    throw EIdReplyTooLarge("The address service sent " + what + ".");
}

}  // namespace

TIdHTTP::TIdHTTP() : port_(kDefaultHttpPort) { connection_.SetSilenceLimit(limits_.silence); }
TIdHTTP::TIdHTTP(const platform::TransportFactory& makeTransport, platform::AddressFamily family, FetchLimits limits)
    : connection_(makeTransport, family), limits_(limits), port_(kDefaultHttpPort) {
    connection_.SetSilenceLimit(limits_.silence);
}
TIdHTTP::~TIdHTTP() = default;

std::string TIdHTTP::Get(std::string_view url) {
    const UrlParts parts = SplitUrl(url);
    PrepareFor(parts);

    // Whatever the outcome, a connection the last reply does not let us keep is closed.
    const platform::ScopeGuard closeUnlessKept([this] {
        if (!KeepAlive()) connection_.CloseConnection();
    });
    const platform::ScopeGuard liftDeadline([this] { connection_.SetDeadline(std::nullopt); });
    if (limits_.whole) connection_.SetDeadline(connection_.Socket().Now() + *limits_.whole);

    if (!KeepAlive()) connection_.CloseConnection();
    connection_.ProbeForClose();
    if (!connection_.IsOpen()) Open();

    try {
        const auto replyDue = connection_.Socket().Now() + limits_.reply;
        if (!connection_.CurrentDeadline() || replyDue < *connection_.CurrentDeadline()) connection_.SetDeadline(replyDue);
        SendRequest(parts);
        const ReplyHead reply = ReadReplyHead();

        if (reply.IsRedirect() || reply.StatusClass() != kSuccessClass) FailWithStatusLine(reply);
        if (!connection_.IsOpen()) throw EIdException(kUndefinedSituationMessage);
        if (reply.statusCode == kStatusNoContent) return {};

        std::string body;
        ReadBody(reply.headers, body, BodyUse::Keep);
        // Room the body did not fill stays with it: cutting it down would
        // copy the body while it is alive, twice its size at once, where the
        // room it leaves untouched costs address space only.
        return body;
    } catch (const EIdReplyTooLarge&) {
        // The rest of a reply we gave up on would be read as the next one.
        connection_.CloseConnection();
        throw;
    } catch (const EAbort&) {
        // The same for an exchange a termination request cut short.
        connection_.CloseConnection();
        throw;
    }
}

void TIdHTTP::PrepareFor(const UrlParts& url) {
    if (secure_ == url.secure && EqualsIgnoringCase(host_, url.host) && port_ == url.port &&
        (!secure_ || connectedPin_ == pin_) && connectedProxy_ == proxy_) {
        return;
    }
    connection_.CloseConnection();
    secure_ = url.secure;
    host_ = url.host;
    port_ = url.port;
    connectedProxy_ = proxy_;
}

void TIdHTTP::Open() {
    connectedProxy_ = proxy_;
    if (secure_) connectedPin_ = pin_;
    if (proxy_) {
        OpenThroughProxy(*proxy_);
    } else if (secure_) {
        const platform::TlsPeer peer = TlsPeerFor(host_, pin_);
        connection_.OpenConnection(host_, port_, &peer);
    } else {
        connection_.OpenConnection(host_, port_);
    }
}

void TIdHTTP::OpenThroughProxy(const ProxyServer& proxy) {
    try {
        connection_.OpenConnection(proxy.host, proxy.port);
    } catch (const EIdSocketError& e) {
        throw EIdSocketError(e.LastError(), "The proxy " + proxy.Name() +
                                                (e.LastError() == platform::kWsaConnectionRefused ? " refused the connection: "
                                                                                        : " could not be reached: ") +
                                                e.Message());
    }
    if (!secure_) return;
    try {
        const auto replyDue = connection_.Socket().Now() + limits_.reply;
        if (!connection_.CurrentDeadline() || replyDue < *connection_.CurrentDeadline()) {
            connection_.SetDeadline(replyDue);
        }
        // The tunnel's own address: the service's host and port, always with the port.
        const std::string target = host_ + ":" + std::to_string(port_);
        connection_.BeginSendBatch();
        connection_.SendLine("CONNECT " + target + " HTTP/1.1");
        connection_.SendLine("Host: " + target);
        connection_.SendLine(std::string("User-Agent: ") + kUserAgent);
        connection_.SendLine("");
        connection_.EndSendBatch();
        ReadTunnelReply(proxy);
        connection_.SecureConnection(TlsPeerFor(host_, pin_));
    } catch (...) {
        // A connection whose tunnel is not secured is never used, least of
        // all for the request meant for inside it.
        connection_.CloseConnection();
        throw;
    }
}

void TIdHTTP::ReadTunnelReply(const ProxyServer& proxy) {
    for (;;) {
        std::string statusLine;
        HeaderList headers;
        try {
            statusLine = connection_.ReceiveLine();
            ReadHeaderBlock(headers);
        } catch (const EIdConnClosedGracefully& e) {
            throw EIdConnClosedGracefully("The proxy " + proxy.Name() + " closed the connection: " + e.Message());
        } catch (const EIdReadTimeout& e) {
            throw EIdReadTimeout("The proxy " + proxy.Name() + " did not answer: " + e.Message());
        }
        const ReplyHead reply = ParseReplyHead(std::move(statusLine), std::move(headers));
        if (reply.statusCode == kStatusContinue) continue;
        if (reply.StatusClass() == kSuccessClass) return;
        // Whatever the proxy sent after its refusal is of no use.
        connection_.CloseConnection();
        throw EIdHTTPProtocolException(ProxyAnsweredMessage(proxy, reply.statusLine), reply.statusCode);
    }
}

bool TIdHTTP::KeepAlive() const { return connection_.IsOpen() && !lastReplyAsksToClose_; }

void TIdHTTP::SendRequest(const UrlParts& url) {
    connection_.BeginSendBatch();
    // A proxy is asked for the whole URL; a tunnel's far end, as the service is.
    const std::string target = connectedProxy_ && !url.secure ? "http://" + url.HostHeader() + url.Target() : url.Target();
    connection_.SendLine("GET " + target + " HTTP/1.1");
    connection_.SendLine(std::string("Content-Type: ") + kContentType);
    connection_.SendLine("Host: " + url.HostHeader());
    connection_.SendLine(std::string("Accept: ") + kAccept);
    connection_.SendLine(std::string("User-Agent: ") + kUserAgent);
    if (sendAuthorization_) connection_.SendLine(std::string("Authorization: ") + kEmptyBasicCredentials);
    if (sendProxyAuthorization_) connection_.SendLine(std::string("Proxy-Authorization: ") + kEmptyBasicCredentials);
    if (cookies_) {
        const std::string cookies =
            cookies_->CookieHeaderValue(host_, url.path, url.secure, std::chrono::system_clock::now());
        // One line, however long: servers refuse folded request headers.
        if (!cookies.empty()) connection_.SendLine("Cookie: " + cookies);
    }
    connection_.SendLine("");
    connection_.EndSendBatch();
}

ReplyHead TIdHTTP::ReadReplyHead() {
    for (;;) {
        // From here on the last reply read is this one, which has asked nothing yet.
        lastReplyAsksToClose_ = false;
        std::string statusLine = connection_.ReceiveLine();
        HeaderList headers;
        try {
            ReadHeaderBlock(headers);
        } catch (...) {
            // A block that a failure cut short still decides whether the
            // connection is kept, by the lines that came before the failure.
            lastReplyAsksToClose_ = AsksToClose(headers);
            throw;
        }
        ReplyHead reply = ParseReplyHead(std::move(statusLine), std::move(headers));
        lastReplyAsksToClose_ = reply.asksToClose;
        CheckContentRange(reply.headers);
        OfferCookies(reply.headers);
        // An interim reply: the real one follows on the same connection.
        if (reply.statusCode != kStatusContinue) return reply;
    }
}

void TIdHTTP::ReadHeaderBlock(HeaderList& headers) {
    std::size_t bytes = 0;
    std::size_t lines = 0;
    headers.Reserve({std::min(lastHeadRoom_.textBytes, Connection::kReceiveSize),
                     std::min(lastHeadRoom_.fields, kMaxHeaderLines)});
    // However the block ends, its size is what the next one's room is made from.
    const platform::ScopeGuard noteRoom([this, &headers] { lastHeadRoom_ = headers.Taken(); });
    for (bool first = true;; first = false) {
        // Each line where it was received, copied once, into the list.
        std::string_view line;
        try {
            line = connection_.ReceiveLineView();
        } catch (const EIdConnClosedGracefully&) {
            if (first) throw;
            connection_.CloseConnection();  // a block cut short by the close ends with what came
            return;
        }
        if (line.empty()) return;
        bytes += line.size();
        if (lines >= kMaxHeaderLines) {
            RaiseTooLarge("a reply head of more than " + std::to_string(kMaxHeaderLines) + " lines");
        }
        if (bytes > kMaxHeaderBytes) {
            RaiseTooLarge("a reply head larger than " + std::to_string(kMaxHeaderBytes) + " bytes");
        }
        headers.AddLine(line);
        ++lines;
    }
}

void TIdHTTP::OfferCookies(const HeaderList& headers) {
    if (!cookies_) cookies_ = std::make_unique<CookieStore>();
    // Every "Set-cookie" before every "Set-cookie2", each in arrival order;
    // the values are offered where they lie, a head of many cookies costs no copies.
    constexpr std::string_view kSetCookie = "Set-cookie";
    constexpr std::string_view kSetCookie2 = "Set-cookie2";
    // The list's storage is kept from reply to reply; its views, only while it is taken.
    // Made as long as the head first, then cut to the values taken: each
    // one is written in its place, with no check for room.
    std::vector<CookieStore::OfferedValue>& values = offeredValues_;
    values.resize(headers.Count());
    const platform::ScopeGuard forgetValues([&values] { values.clear(); });
    std::size_t taken = 0;
    bool anySetCookie2 = false;
    for (std::size_t i = 0; i < headers.Count(); ++i) {
        const std::string_view name = headers.NameAt(i);
        if (EqualsIgnoringCase(name, kSetCookie)) {
            values[taken++] = {headers.ValueAt(i), false};
        } else if (!anySetCookie2 && EqualsIgnoringCase(name, kSetCookie2)) {
            anySetCookie2 = true;
        }
    }
    if (anySetCookie2) {
        for (std::size_t i = 0; i < headers.Count(); ++i) {
            if (EqualsIgnoringCase(headers.NameAt(i), kSetCookie2)) values[taken++] = {headers.ValueAt(i), true};
        }
    }
    values.resize(taken);
    cookies_->OfferAll(values, host_, std::chrono::system_clock::now());
}

void TIdHTTP::NoteBasicChallenges(const ReplyHead& reply) {
    if (reply.statusCode == kStatusUnauthorized) {
        for (const auto& challenge : reply.headers.Values("WWW-Authenticate")) {
            if (NamesBasicScheme(challenge)) sendAuthorization_ = true;
        }
    }
    if (reply.statusCode == kStatusProxyAuthenticationRequired) {
        const auto challenge = reply.headers.Value("Proxy-Authenticate");
        if (challenge && NamesBasicScheme(*challenge)) sendProxyAuthorization_ = true;
    }
}

void TIdHTTP::ReadBody(const HeaderList& headers, std::string& body, BodyUse use) {
    const std::int32_t length = ContentLengthOf(headers);
    if (length > 0) {
        ReadCountedBody(body, static_cast<std::size_t>(length), use);
    } else if (IsChunked(headers)) {
        ReadChunkedBody(body, use);
    } else if (length < 0) {
        if (use == BodyUse::Keep) {
            connection_.ReceiveToStreamUntilClose(body, KeptBodyLimit());
        } else {
            connection_.SkipUntilClose();
        }
    }
}

void TIdHTTP::ReadCountedBody(std::string& body, std::size_t count, BodyUse use) {
    try {
        if (use == BodyUse::Keep) {
            // The whole body's room at once, never beyond the limit whatever
            // the service declares: it never regrows and copies itself while
            // it fills.
            body.reserve(std::min(count, KeptBodyLimit()));
            ReceiveKept(body, count);
        } else {
            connection_.Skip(count);
        }
    } catch (const EIdConnClosedGracefully&) {
        // A body cut short by the close is what the service had to say; over
        // TLS only when its TLS close says so, as anyone on the way can cut
        // the connection itself.
        if (use == BodyUse::Keep && connection_.Socket().CloseWasCut()) throw ETlsStreamBroken(kCutCountedBodyMessage);
    }
}

void TIdHTTP::ReadChunkedBody(std::string& body, BodyUse use) {
    for (;;) {
        const std::int32_t size = ChunkSizeOf(connection_.ReceiveLine());
        if (size <= 0) {
            (void)connection_.ReceiveLine();  // the line after the last chunk; trailers are not read
            return;
        }
        if (use == BodyUse::Keep) {
            ReceiveKept(body, static_cast<std::size_t>(size));
        } else {
            connection_.Skip(static_cast<std::size_t>(size));
        }
        (void)connection_.ReceiveLine();  // the line end after the chunk's data
    }
}

std::size_t TIdHTTP::KeptBodyLimit() const noexcept {
    return limits_.body ? std::min(*limits_.body, kMaxBodyBytes) : kMaxBodyBytes;
}

void TIdHTTP::ReceiveKept(std::string& body, std::size_t count) {
    const std::size_t limit = KeptBodyLimit();
    const std::size_t room = limit - std::min(body.size(), limit);
    const std::size_t kept = std::min(count, room);
    body.reserve(BodyRoom(body.size() + kept, body.capacity(), limit));
    connection_.ReceiveToStream(body, kept);
    if (count <= room) return;
    // Only a byte past the limit fails the reply; a close before it ends the
    // read as a close there would have.
    std::string beyond;
    connection_.ReceiveToStream(beyond, 1);
    throw EIdReplyTooLarge(BodyTooLargeMessage(limit));
}

void TIdHTTP::FailWithStatusLine(const ReplyHead& reply) {
    NoteBasicChallenges(reply);
    const int previousTimeoutMs = connection_.ReadTimeout();
    connection_.SetReadTimeout(kErrorBodyReadTimeoutMs);
    connection_.LimitReads({kMaxBodyBytes, std::chrono::milliseconds(kErrorBodyDrainMs)});
    const platform::ScopeGuard restoreLimits([this, previousTimeoutMs] {
        connection_.SetReadTimeout(previousTimeoutMs);
        connection_.LiftReadLimit();
    });
    // Nothing uses a failed reply's body, so none of it is kept.
    std::string unused;
    try {
        ReadBody(reply.headers, unused, BodyUse::Discard);
    } catch (const EIdReadLimitReached&) {
        // The rest of the body would be read as the next reply.
        connection_.CloseConnection();
    }
    if (connectedProxy_ && !secure_ && reply.statusCode == kStatusProxyAuthenticationRequired) {
        throw EIdHTTPProtocolException(ProxyAnsweredMessage(*connectedProxy_, reply.statusLine), reply.statusCode);
    }
    throw EIdHTTPProtocolException(reply.statusLine, reply.statusCode, reply.headers.ValueOrEmpty("Retry-After"));
}

}  // namespace tovrin::net
