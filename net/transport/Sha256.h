#pragma once
// SHA-256 of a byte string, for comparing a server's certificate with a
// pinned hash the same way on every port.
#include <string_view>

#include "net/transport/Tls.h"

namespace tovrin::platform {

[[nodiscard]] Sha256Digest Sha256(std::string_view bytes) noexcept;

}  // namespace tovrin::platform
