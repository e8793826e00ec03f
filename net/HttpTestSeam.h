#pragma once
// What only tests and fuzzers reach into in the HTTP client: its connection
// and its cookie store, which the program itself never reads back.
#include "net/IdHTTP.h"

namespace tovrin::net::ForTesting {

struct HttpProbe {
    [[nodiscard]] static Connection& ConnectionOf(TIdHTTP& http) noexcept { return http.connection_; }
    [[nodiscard]] static const CookieStore* CookiesOf(const TIdHTTP& http) noexcept { return http.cookies_.get(); }
};

}  // namespace tovrin::net::ForTesting
