#pragma once
// What only tests and fuzzers reach into in the HTTP client: its connection,
// its cookie store, which the program itself never reads back, and its
// time limits, which tests shorten.
#include "net/IdHTTP.h"

namespace tovrin::net::ForTesting {

struct HttpProbe {
    [[nodiscard]] static Connection& ConnectionOf(TIdHTTP& http) noexcept { return http.connection_; }
    [[nodiscard]] static const CookieStore* CookiesOf(const TIdHTTP& http) noexcept { return http.cookies_.get(); }
    [[nodiscard]] static const FetchLimits& LimitsOf(const TIdHTTP& http) noexcept { return http.limits_; }
    // Limits short enough for a test to meet them on a real clock.
    static void SetLimits(TIdHTTP& http, const FetchLimits& limits) noexcept {
        http.limits_ = limits;
        http.connection_.SetSilenceLimit(limits.silence);
    }
};

}  // namespace tovrin::net::ForTesting
