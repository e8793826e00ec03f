#pragma once
// The HTTP client of the main window: one GET per call over a connection it
// keeps between calls, with its own in-memory cookie store.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/Connection.h"
#include "net/HeaderList.h"

namespace tovrin::net {

class CookieStore;
struct UrlParts;

class TIdHTTP {
public:
    // While the body of a failed reply is read, no wait for data may last longer.
    static constexpr int kErrorBodyReadTimeout = 2000;
    // Limits against services that never stop sending, each far above any
    // address page and low enough that a hostile service cannot exhaust memory.
    // A successful reply's body is kept whole, so a byte past this fails it.
    // Only bytes that arrive count: a larger declared length fails nothing by
    // itself, as the service may close early. A failed reply's body is never
    // kept, so it has no limit.
    static constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;
    // The head is kept until the reply is done with; these bound it, each line
    // being bounded by the connection's line length limit.
    static constexpr std::size_t kMaxHeaderLines = 1000;
    static constexpr std::size_t kMaxHeaderBytes = 1024 * 1024;

    TIdHTTP();
    // A client whose connection runs over transports from `makeTransport`.
    explicit TIdHTTP(const platform::TransportFactory& makeTransport);
    ~TIdHTTP();
    TIdHTTP(const TIdHTTP&) = delete;
    TIdHTTP& operator=(const TIdHTTP&) = delete;

    // Fetches `url` and returns the body's bytes unchanged, or raises.
    [[nodiscard]] std::string Get(std::string_view url);

    [[nodiscard]] Connection& Socket() noexcept { return connection_; }
    [[nodiscard]] const CookieStore* Cookies() const noexcept { return cookies_.get(); }
    [[nodiscard]] const std::string& LastStatusLine() const noexcept { return statusLine_; }
    [[nodiscard]] const HeaderList& LastHeaders() const noexcept { return headers_; }

private:
    void PrepareFor(const UrlParts& url);
    [[nodiscard]] bool KeepAlive() const;
    void SendRequest(const UrlParts& url);
    void ReadReplyHead();
    void ReadHeaderBlock();
    void OfferCookies();
    void NoteBasicChallenges();
    // What becomes of a body's bytes: a successful reply's are kept up to
    // kMaxBodyBytes, a failed reply's are read and dropped.
    enum class BodyUse { Keep, Discard };
    void ReadBody(std::string& body, BodyUse use);
    void ReadCountedBody(std::string& body, std::size_t count, BodyUse use);
    void ReadChunkedBody(std::string& body, BodyUse use);
    // Takes `count` more bytes into a kept body, failing once a byte beyond
    // kMaxBodyBytes arrives.
    void ReceiveKept(std::string& body, std::size_t count);
    [[noreturn]] void FailWithStatusLine();

    Connection connection_;
    std::string host_;
    std::uint16_t port_;
    std::string statusLine_;
    std::int32_t statusCode_ = -1;
    HeaderList headers_;
    std::unique_ptr<CookieStore> cookies_;
    bool sendAuthorization_ = false;
    bool sendProxyAuthorization_ = false;
};

}  // namespace tovrin::net
