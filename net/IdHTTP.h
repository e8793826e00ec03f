#pragma once
// The HTTP client of the main window: one GET per call over a connection it
// keeps between calls, with its own in-memory cookie store.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/Connection.h"
#include "net/CookieStore.h"
#include "net/FetchLimits.h"
#include "net/ProxyServer.h"
#include "net/ReplyHead.h"

namespace tovrin::net {

struct UrlParts;

namespace ForTesting {
struct HttpProbe;  // see HttpTestSeam.h
}

class TIdHTTP {
public:
    // While the body of a failed reply is read, no wait for data may last longer.
    static constexpr int kErrorBodyReadTimeoutMs = 2000;
    // Limits against services that never stop sending, each far above any
    // address page and low enough that a hostile service cannot exhaust memory.
    // A successful reply's body is kept whole, so a byte past this fails it.
    // Only bytes that arrive count: a larger declared length fails nothing by
    // itself, as the service may close early.
    static constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;
    // A failed reply's body is never kept; it is read only so that the next
    // reply on the connection starts in the right place. Reading it stops
    // after kMaxBodyBytes or this long in all, whichever comes first, and the
    // connection is dropped instead: a body that drips or never ends cannot
    // hold the window, and the status line is shown all the same.
    static constexpr int kErrorBodyDrainMs = 5000;
    // The head is kept until the reply is done with; these bound it, each line
    // being bounded by the connection's line length limit.
    static constexpr std::size_t kMaxHeaderLines = 1000;
    static constexpr std::size_t kMaxHeaderBytes = 1024 * 1024;

    TIdHTTP();
    // A client whose connection runs over transports from `makeTransport`,
    // to the hosts' addresses of `family`, each fetch within `limits`.
    explicit TIdHTTP(const platform::TransportFactory& makeTransport,
                     platform::AddressFamily family = platform::AddressFamily::IPv4, FetchLimits limits = {});
    ~TIdHTTP();
    TIdHTTP(const TIdHTTP&) = delete;
    TIdHTTP& operator=(const TIdHTTP&) = delete;

    // Fetches `url` and returns the body's bytes unchanged, or raises. An
    // https URL is fetched over TLS, the server's certificate checked against
    // the system's trusted roots and the URL's host, or against the pin.
    [[nodiscard]] std::string Get(std::string_view url);

    // The SHA-256 hash the certificate of an https server must have, in place
    // of the trusted roots; nothing for the roots. A kept connection secured
    // otherwise is not reused.
    void PinCertificate(std::optional<platform::Sha256Digest> pin) { pin_ = pin; }

    // The HTTP proxy the fetches to come go through; nothing to go straight
    // to the service. An http URL is asked of the proxy by its whole URL, an
    // https one through a tunnel the proxy opens (CONNECT), inside which TLS
    // is checked against the service as without a proxy. A kept connection
    // made otherwise is not reused.
    void ThroughProxy(std::optional<ProxyServer> proxy) { proxy_ = std::move(proxy); }

private:
    friend struct ForTesting::HttpProbe;

    void PrepareFor(const UrlParts& url);
    void Open();
    // Connects to the proxy, opening the tunnel to the service for https.
    void OpenThroughProxy(const ProxyServer& proxy);
    // The proxy's reply to CONNECT; a failure names the proxy.
    void ReadTunnelReply(const ProxyServer& proxy);
    // The keep-alive rule on the last reply read: keep an open connection
    // unless that reply asked for it to be closed.
    [[nodiscard]] bool KeepAlive() const;
    void SendRequest(const UrlParts& url);
    // Reads heads until one is not 100 Continue, offering each one's cookies.
    [[nodiscard]] ReplyHead ReadReplyHead();
    // Takes the lines of a header block, up to its empty line, into `headers`.
    void ReadHeaderBlock(HeaderList& headers);
    void OfferCookies(const HeaderList& headers);
    void NoteBasicChallenges(const ReplyHead& reply);
    // What becomes of a body's bytes: a successful reply's are kept up to
    // kMaxBodyBytes, a failed reply's are read and dropped.
    enum class BodyUse { Keep, Discard };
    void ReadBody(const HeaderList& headers, std::string& body, BodyUse use);
    void ReadCountedBody(std::string& body, std::size_t count, BodyUse use);
    void ReadChunkedBody(std::string& body, BodyUse use);
    // Takes `count` more bytes into a kept body, failing once a byte beyond
    // KeptBodyLimit() arrives.
    void ReceiveKept(std::string& body, std::size_t count);
    // kMaxBodyBytes, or the fetch limits' lower one.
    [[nodiscard]] std::size_t KeptBodyLimit() const noexcept;
    [[noreturn]] void FailWithStatusLine(const ReplyHead& reply);

    Connection connection_;
    FetchLimits limits_;
    bool secure_ = false;
    std::string host_;
    std::uint16_t port_;
    std::optional<platform::Sha256Digest> pin_;
    std::optional<ProxyServer> proxy_;
    // The proxy the open connection goes through.
    std::optional<ProxyServer> connectedProxy_;
    // The pin the open connection was secured with.
    std::optional<platform::Sha256Digest> connectedPin_;
    // Whether the last reply read asked for the connection to be closed; the
    // next call decides on it before it sends anything.
    bool lastReplyAsksToClose_ = false;
    std::unique_ptr<CookieStore> cookies_;
    // The values of a reply's "Set-cookie" lines, as they are offered.
    std::vector<CookieStore::OfferedValue> offeredValues_;
    // The size of the last header block read: a service's replies are alike,
    // so the next block's room is taken at once, up to a receive's worth.
    HeaderList::Room lastHeadRoom_;
    bool sendAuthorization_ = false;
    bool sendProxyAuthorization_ = false;
};

}  // namespace tovrin::net
