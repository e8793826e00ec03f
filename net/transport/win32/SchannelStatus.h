#pragma once
// The words for what Schannel and the certificate chain policy report: pure
// mappings, apart from the engine that calls them (SchannelEngine.cpp).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/transport/Tls.h"

namespace tovrin::platform::schannel {

// "SEC_E_ILLEGAL_MESSAGE (0x80090326)": the name of a SECURITY_STATUS or of a
// chain policy error where it is a common one, always with its number.
[[nodiscard]] std::string StatusText(std::int32_t status);

// What a chain policy error (CERT_CHAIN_POLICY_STATUS::dwError) says of the
// certificate. `singleSelfSigned`: the chain is the server's certificate
// alone, signed by itself. `notYetValid`: its NotBefore lies ahead, which the
// policy reports as expired too.
[[nodiscard]] CertificateProblem ProblemOf(std::int32_t policyError, bool singleSelfSigned, bool notYetValid);

// The first plaintext alert record among the whole records at the start of
// `records`: its description number. A server that refuses the handshake
// sends one before anything is encrypted; Schannel keeps the number to itself.
[[nodiscard]] std::optional<std::uint8_t> PlaintextAlert(std::string_view records);

// The length of the TLS record whose header starts `bytes`, header included;
// nothing while the header is incomplete.
[[nodiscard]] std::optional<std::size_t> RecordLength(std::string_view bytes);

}  // namespace tovrin::platform::schannel
