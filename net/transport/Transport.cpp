/*
 * Gives transports without TLS a Secure that always fails, and one fixed failure that explains it.
 */
#include "net/transport/Transport.h"

namespace tovrin::platform {
namespace {

const TlsFailure& NoTlsHere() {
    // Static because LastTlsFailure hands out a reference that must outlive the call.
    static const TlsFailure failure{TlsFailure::Kind::LibraryUnavailable, CertificateProblem::Other, 0,
                                    "this connection cannot be secured", {}};
    return failure;
}

}  // namespace

int Transport::Secure(const TlsPeer& /*peer*/, int /*timeoutMs*/) noexcept { return kTlsFailed; }

const TlsFailure& Transport::LastTlsFailure() const noexcept { return NoTlsHere(); }

}  // namespace tovrin::platform
