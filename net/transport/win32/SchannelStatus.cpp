#include "net/transport/win32/SchannelStatus.h"

#include <windows.h>
#define SECURITY_WIN32
#include <security.h>
#include <wincrypt.h>
#include <winerror.h>

#include <iterator>

#include "base/NumberText.h"

namespace tovrin::platform::schannel {
namespace {

struct Named {
    std::int32_t status;
    const char* name;
};

#define TOVRIN_NAMED(code) Named{static_cast<std::int32_t>(code), #code}
// The ones a failed handshake or a refused certificate shows in practice.
constexpr Named kNames[] = {
    TOVRIN_NAMED(SEC_E_INSUFFICIENT_MEMORY),
    TOVRIN_NAMED(SEC_E_INVALID_HANDLE),
    TOVRIN_NAMED(SEC_E_UNSUPPORTED_FUNCTION),
    TOVRIN_NAMED(SEC_E_TARGET_UNKNOWN),
    TOVRIN_NAMED(SEC_E_INTERNAL_ERROR),
    TOVRIN_NAMED(SEC_E_SECPKG_NOT_FOUND),
    TOVRIN_NAMED(SEC_E_INVALID_TOKEN),
    TOVRIN_NAMED(SEC_E_UNKNOWN_CREDENTIALS),
    TOVRIN_NAMED(SEC_E_NO_CREDENTIALS),
    TOVRIN_NAMED(SEC_E_MESSAGE_ALTERED),
    TOVRIN_NAMED(SEC_E_NO_AUTHENTICATING_AUTHORITY),
    TOVRIN_NAMED(SEC_E_CONTEXT_EXPIRED),
    TOVRIN_NAMED(SEC_E_INCOMPLETE_MESSAGE),
    TOVRIN_NAMED(SEC_E_BUFFER_TOO_SMALL),
    TOVRIN_NAMED(SEC_E_WRONG_PRINCIPAL),
    TOVRIN_NAMED(SEC_E_UNTRUSTED_ROOT),
    TOVRIN_NAMED(SEC_E_ILLEGAL_MESSAGE),
    TOVRIN_NAMED(SEC_E_CERT_UNKNOWN),
    TOVRIN_NAMED(SEC_E_CERT_EXPIRED),
    TOVRIN_NAMED(SEC_E_DECRYPT_FAILURE),
    TOVRIN_NAMED(SEC_E_ALGORITHM_MISMATCH),
    TOVRIN_NAMED(SEC_E_INVALID_PARAMETER),
    TOVRIN_NAMED(CERT_E_EXPIRED),
    TOVRIN_NAMED(CERT_E_VALIDITYPERIODNESTING),
    TOVRIN_NAMED(CERT_E_ROLE),
    TOVRIN_NAMED(CERT_E_PATHLENCONST),
    TOVRIN_NAMED(CERT_E_CRITICAL),
    TOVRIN_NAMED(CERT_E_PURPOSE),
    TOVRIN_NAMED(CERT_E_ISSUERCHAINING),
    TOVRIN_NAMED(CERT_E_MALFORMED),
    TOVRIN_NAMED(CERT_E_UNTRUSTEDROOT),
    TOVRIN_NAMED(CERT_E_CHAINING),
    TOVRIN_NAMED(CERT_E_REVOKED),
    TOVRIN_NAMED(CERT_E_UNTRUSTEDTESTROOT),
    TOVRIN_NAMED(CERT_E_REVOCATION_FAILURE),
    TOVRIN_NAMED(CERT_E_CN_NO_MATCH),
    TOVRIN_NAMED(CERT_E_WRONG_USAGE),
    TOVRIN_NAMED(TRUST_E_CERT_SIGNATURE),
    TOVRIN_NAMED(TRUST_E_BASIC_CONSTRAINTS),
};
#undef TOVRIN_NAMED

constexpr unsigned char kAlertRecord = 21;
constexpr std::size_t kRecordHeader = 5;

}  // namespace

std::string StatusText(std::int32_t status) {
    const std::string number = "0x" + platform::UpperHexText(static_cast<std::uint32_t>(status), 8);
    for (const Named& named : kNames) {
        if (named.status == status) return std::string(named.name) + " (" + number + ")";
    }
    return number;
}

CertificateProblem ProblemOf(std::int32_t policyError, bool singleSelfSigned, bool notYetValid) {
    switch (static_cast<HRESULT>(policyError)) {
        case CERT_E_EXPIRED: return notYetValid ? CertificateProblem::NotYetValid : CertificateProblem::Expired;
        case CERT_E_CN_NO_MATCH: return CertificateProblem::WrongName;
        case CERT_E_UNTRUSTEDROOT:
            return singleSelfSigned ? CertificateProblem::SelfSigned : CertificateProblem::UntrustedIssuer;
        case CERT_E_CHAINING: return CertificateProblem::UntrustedIssuer;
        default: return CertificateProblem::Other;
    }
}

std::optional<std::size_t> RecordLength(std::string_view bytes) {
    if (bytes.size() < kRecordHeader) return std::nullopt;
    return kRecordHeader + ((static_cast<std::size_t>(static_cast<unsigned char>(bytes[3])) << 8) |
                            static_cast<unsigned char>(bytes[4]));
}

std::optional<std::uint8_t> PlaintextAlert(std::string_view records) {
    while (const std::optional<std::size_t> length = RecordLength(records)) {
        if (*length > records.size()) break;
        // level, then description
        if (static_cast<unsigned char>(records[0]) == kAlertRecord && *length == kRecordHeader + 2) {
            return static_cast<std::uint8_t>(records[kRecordHeader + 1]);
        }
        records.remove_prefix(*length);
    }
    return std::nullopt;
}

}  // namespace tovrin::platform::schannel
