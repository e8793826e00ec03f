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
    // Limits against services that never stop sending; far above any address page.
    static constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxHeaderLines = 1000;
    static constexpr std::size_t kMaxHeaderBytes = 1024 * 1024;

    TIdHTTP();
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
    void ReadBody(std::string& body);
    void ReadChunkedBody(std::string& body);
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
