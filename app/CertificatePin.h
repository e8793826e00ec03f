#pragma once
// A pinned certificate as the settings hold it: the SHA-256 hash of the
// certificate's DER bytes, in hex.
#include <optional>
#include <string_view>

#include "net/transport/Tls.h"

namespace tovrin::app {

// The value under the application's key that pins the certificate of an
// https ServiceHost, and its twin for ServiceHost6.
inline constexpr const char* kServiceCertSha256Value = "ServiceCertSha256";
inline constexpr const char* kServiceCert6Sha256Value = "ServiceCert6Sha256";

// 64 hexadecimal digits in either case, the bytes optionally parted by colons
// (as `openssl x509 -fingerprint -sha256` prints them), blanks around them
// ignored; an empty text pins nothing. Anything else fails with an
// EConvertError that names `valueName`: a pin that cannot be read must not
// leave the certificate unchecked.
[[nodiscard]] std::optional<platform::Sha256Digest> ParseCertificatePin(std::string_view text,
                                                                        std::string_view valueName);

}  // namespace tovrin::app
