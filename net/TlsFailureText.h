#pragma once
// The words a failed secure connection is shown with, made from what the
// TLS stream reported (net/transport/Tls.h): the same on every port.
#include <string>
#include <string_view>

#include "net/transport/Tls.h"

namespace tovrin::net {

// `host` is the service's host, as the certificate was checked against it.
[[nodiscard]] std::string TlsFailureMessage(const platform::TlsFailure& failure, std::string_view host);

// The failure of a read until the close that ended without the TLS close.
inline constexpr const char* kCutCloseMessage =
    "The secure connection to the address service ended without its TLS close, so the reply may be cut short.";
// The same for a body of declared length that had not all come.
inline constexpr const char* kCutCountedBodyMessage =
    "The secure connection to the address service ended without its TLS close before the reply's declared length, "
    "so the reply is cut short.";

// The name of a TLS alert as the TLS standards write it ("handshake_failure"),
// empty for a number they do not name.
[[nodiscard]] std::string_view TlsAlertName(unsigned number) noexcept;

}  // namespace tovrin::net
