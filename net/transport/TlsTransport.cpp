/*
 * Runs a TLS client session on top of another transport. Received bytes pass from beneath_ through
 * the session into plain_, and Receive copies them out from there; bytes to send are encrypted
 * into outgoing_, which Flush empties beneath. Secure makes the session, and whether session_ is
 * set decides if WaitReadable, Receive and Send use TLS or pass straight through. The server's
 * close and errors met while receiving wait in members until the decrypted bytes before them have
 * been read.
 */
#include "net/transport/TlsTransport.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "net/transport/WinsockErrors.h"

namespace tovrin::platform {
namespace {

// What one receive from beneath takes at most, as a plain connection's receive.
constexpr std::size_t kReceiveSize = 32768;

TlsFailure NotTrusted(CertificateProblem problem) {
    TlsFailure failure = FailureOf(TlsFailure::Kind::CertificateNotTrusted);
    failure.problem = problem;
    return failure;
}

// Milliseconds from now until `deadline`, rounded up, never below 0.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline, std::chrono::steady_clock::time_point now) {
    // Rounding down would turn a last 0.4 ms into 0, which Handshake takes for a deadline already
    // past.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    // The upper bound keeps the count within int; a deadline already past gives 0.
    return static_cast<int>(std::clamp<long long>(left, 0, 1LL << 30));
}

}  // namespace

TlsTransport::TlsTransport(std::unique_ptr<Transport> beneath, TlsClientMaker makeClient,
                           std::chrono::milliseconds handshakeTimeout)
    : beneath_(std::move(beneath)), makeClient_(makeClient), handshakeTimeout_(handshakeTimeout) {}

// Runs while beneath_ still exists, so a session still open can send its close alert.
TlsTransport::~TlsTransport() { Close(); }

int TlsTransport::Create(AddressFamily family) noexcept {
    EndSession();
    cut_ = false;
    return beneath_->Create(family);
}

int TlsTransport::Fail(TlsFailure failure) noexcept {
    failure_ = std::move(failure);
    return kTlsFailed;
}

int TlsTransport::Secure(const TlsPeer& peer, int timeoutMs) noexcept {
    EndSession();
    cut_ = false;
    try {
        // The client stays even when this handshake fails, so a later Secure does not make it
        // again.
        if (!client_) client_ = makeClient_();
        if (!client_) return Fail(FailureOf(TlsFailure::Kind::LibraryUnavailable));
        TlsFailure failure;
        session_ = client_->NewSession(peer, failure);
        if (!session_) return Fail(std::move(failure));
        // Allocated inside the try and then kept, so the receiving code has its buffer ready and
        // never allocates one.
        if (!receiveArea_) receiveArea_ = std::make_unique_for_overwrite<char[]>(kReceiveSize);
    } catch (...) {
        // Out of memory, or a library that would not set up.
        EndSession();
        return Fail(FailureOf(TlsFailure::Kind::LibraryUnavailable));
    }
    // With a handshakeTimeout_ of 10000 ms, a timeoutMs of 3000 gives 3 s, while 30000 or -1 gives
    // 10 s.
    const auto limit = timeoutMs >= 0 ? std::min(handshakeTimeout_, std::chrono::milliseconds(timeoutMs)) : handshakeTimeout_;
    int outcome = Handshake(limit);
    if (outcome == 0) outcome = CheckCertificate(peer);
    // After a failure no session is left and calls pass straight through beneath again, so the
    // caller must look at the outcome before it uses the stream.
    if (outcome != 0) {
        EndSession();
        return outcome;
    }
    // Data may have come with the handshake's last message.
    mayHoldMore_ = true;
    return 0;
}

int TlsTransport::Handshake(std::chrono::milliseconds limit) noexcept {
    // One deadline covers all rounds, so a server that sends its messages in small pieces gains no
    // extra time.
    const auto deadline = beneath_->Now() + limit;
    std::string_view incoming;
    for (;;) {
        TlsSession::Step step;
        try {
            step = session_->Handshake(incoming, outgoing_);
        } catch (...) {
            return Fail(FailureOf(TlsFailure::Kind::HandshakeFailed, "out of memory"));
        }
        incoming = {};
        if (step == TlsSession::Step::Failed) {
            // The alert the session wrote goes out if it can; the failure is the session's.
            (void)Flush();
            return Fail(session_->Failure());
        }
        // Comes before the test for Done because the last step may also have written a message the
        // server needs, and before the wait because the server may be waiting for it.
        if (const int error = Flush()) return error;
        if (step == TlsSession::Step::Done) return 0;

        const int left = MillisecondsUntil(deadline, beneath_->Now());
        if (left == 0) return Fail(FailureOf(TlsFailure::Kind::HandshakeTimedOut));
        int error = 0;
        switch (beneath_->WaitReadable(left, error)) {
            case Readiness::Readable: break;
            case Readiness::TimedOut: return Fail(FailureOf(TlsFailure::Kind::HandshakeTimedOut));
            case Readiness::TerminationRequested: return kTerminationRequested;
            case Readiness::Failed: return error;
        }
        const IoResult received = beneath_->Receive(receiveArea_.get(), kReceiveSize);
        if (received.error != 0) return received.error;
        if (received.count == 0) return Fail(FailureOf(TlsFailure::Kind::ClosedDuringHandshake));
        incoming = std::string_view(receiveArea_.get(), std::min(received.count, kReceiveSize));
    }
}

int TlsTransport::CheckCertificate(const TlsPeer& peer) noexcept {
    try {
        if (peer.pinnedCertificate) {
            const std::string certificate = session_->PeerCertificate();
            if (certificate.empty()) return Fail(NotTrusted(CertificateProblem::NoCertificate));
            // A matching hash is enough by itself: CheckChain is not called, so neither issuer,
            // dates nor host name are looked at.
            if (CertificateSha256(certificate) != *peer.pinnedCertificate) {
                TlsFailure failure = NotTrusted(CertificateProblem::PinMismatch);
                failure.shownCertificate = certificate;
                return Fail(std::move(failure));
            }
            return 0;
        }
        if (std::optional<TlsFailure> failure = session_->CheckChain()) return Fail(std::move(*failure));
        return 0;
    } catch (...) {
        // Not checked is not trusted.
        return Fail(NotTrusted(CertificateProblem::Other));
    }
}

int TlsTransport::Flush() noexcept {
    std::size_t sent = 0;
    int error = 0;
    // Send may take only a part: of 500 bytes with 300 taken, the next round offers the 200 from
    // offset 300.
    while (sent < outgoing_.size()) {
        const IoResult result = beneath_->Send(outgoing_.data() + sent, outgoing_.size() - sent);
        // A count of 0 without an error would repeat this loop forever, so it counts as an aborted
        // connection.
        if (result.error != 0 || result.count == 0) {
            error = result.error != 0 ? result.error : kWsaConnectionAborted;
            break;
        }
        sent += result.count;
    }
    // Emptied after a failure too: what was not sent is dropped, not put in front of later
    // records.
    outgoing_.clear();
    return error;
}

// While this is true, Receive can answer without asking the transport beneath.
bool TlsTransport::HasSomethingToReport() const noexcept {
    return plainStart_ < plain_.size() || closed_ || pendingError_ != 0;
}

void TlsTransport::Decrypt(std::string_view incoming) noexcept {
    // Bytes already taken make room before new ones are added.
    if (plainStart_ == plain_.size()) {
        plain_.clear();
        plainStart_ = 0;
    } else if (plainStart_ > 0) {
        // With 10 bytes held and 4 of them taken, the 6 unread ones move to the front and
        // plainStart_ returns to 0.
        plain_.erase(0, plainStart_);
        plainStart_ = 0;
    }
    TlsSession::ReadStep step;
    try {
        step = session_->Decrypt(incoming, plain_, outgoing_);
    } catch (...) {
        failure_ = FailureOf(TlsFailure::Kind::StreamBroken, "out of memory");
        pendingError_ = kTlsFailed;
        return;
    }
    // What the session answers (a key update) goes out now; a send that
    // fails shows at the next send.
    if (!outgoing_.empty()) (void)Flush();
    // After data the session may hold more records, the close among them.
    mayHoldMore_ = step == TlsSession::ReadStep::Data;
    // A close or failure is only noted here; Receive hands out what is left in plain_ before it
    // reports either.
    switch (step) {
        case TlsSession::ReadStep::Data:
        case TlsSession::ReadStep::WantInput: break;
        case TlsSession::ReadStep::Closed: closed_ = true; break;
        case TlsSession::ReadStep::Failed:
            failure_ = session_->Failure();
            pendingError_ = kTlsFailed;
            break;
    }
}

void TlsTransport::ReceiveAndDecrypt() noexcept {
    const IoResult received = beneath_->Receive(receiveArea_.get(), kReceiveSize);
    if (received.error != 0) {
        // Stays set until EndSession, so each further Receive gives the same error without another
        // receive beneath.
        pendingError_ = received.error;
    } else if (received.count == 0) {
        // The connection ended without the TLS close: a read until the close
        // cannot know that it got everything (CloseWasCut).
        closed_ = true;
        cut_ = true;
    } else {
        Decrypt(std::string_view(receiveArea_.get(), std::min(received.count, kReceiveSize)));
    }
}

void TlsTransport::DecryptWhatTheSessionHolds() noexcept {
    // Records the session already holds have left the socket, so a wait beneath might not wake for
    // them; they are asked for first.
    if (!HasSomethingToReport() && mayHoldMore_) Decrypt({});
}

Readiness TlsTransport::WaitReadable(int timeoutMs, int& error) noexcept {
    if (!session_) return beneath_->WaitReadable(timeoutMs, error);
    DecryptWhatTheSessionHolds();
    if (HasSomethingToReport()) return Readiness::Readable;
    const auto deadline = beneath_->Now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        // Measured anew each round: if a session ticket arrives 200 ms into a 500 ms wait, the
        // next wait gets 300 ms.
        const int left = timeoutMs < 0 ? -1 : MillisecondsUntil(deadline, beneath_->Now());
        const Readiness ready = beneath_->WaitReadable(left, error);
        if (ready != Readiness::Readable) return ready;
        ReceiveAndDecrypt();
        if (HasSomethingToReport()) return Readiness::Readable;
        // Only TLS's own messages came (a session ticket, part of a record).
        if (timeoutMs >= 0 && beneath_->Now() >= deadline) return Readiness::TimedOut;
    }
}

IoResult TlsTransport::Receive(char* buffer, std::size_t size) noexcept {
    if (!session_) return beneath_->Receive(buffer, size);
    DecryptWhatTheSessionHolds();
    while (!HasSomethingToReport()) ReceiveAndDecrypt();
    if (plainStart_ < plain_.size()) {
        // With 250 bytes waiting and a size of 100, three calls give 100, 100 and 50. The size
        // must be above 0, as a count of 0 without error means the close.
        const std::size_t count = std::min(size, plain_.size() - plainStart_);
        std::memcpy(buffer, plain_.data() + plainStart_, count);
        plainStart_ += count;
        return {count, 0};
    }
    // Without a pending error only closed_ can have led here, and {0, 0} is how a close is told.
    return {0, pendingError_};
}

IoResult TlsTransport::Send(const char* data, std::size_t size) noexcept {
    if (!session_) return beneath_->Send(data, size);
    if (pendingError_ == kTlsFailed) return {0, kTlsFailed};
    try {
        if (!session_->Encrypt(std::string_view(data, size), outgoing_)) {
            // Whatever was written before the failure must not go out with a later Flush.
            outgoing_.clear();
            failure_ = session_->Failure();
            return {0, kTlsFailed};
        }
    } catch (...) {
        outgoing_.clear();
        failure_ = FailureOf(TlsFailure::Kind::StreamBroken, "out of memory");
        return {0, kTlsFailed};
    }
    if (const int error = Flush()) return {0, error};
    // Counts the caller's bytes, not the longer records; Flush has sent them all or returned an
    // error.
    return {size, 0};
}

void TlsTransport::SendCloseAlert() noexcept {
    // No alert follows an error or a connection that ended without the TLS close.
    if (!session_ || pendingError_ != 0 || cut_) return;
    try {
        session_->Close(outgoing_);
    } catch (...) {
        outgoing_.clear();
        return;
    }
    (void)Flush();
}

void TlsTransport::Close() noexcept {
    // The alert needs both the session and an open socket, so it comes before either is let go.
    SendCloseAlert();
    EndSession();
    beneath_->Close();
}

int TlsTransport::CloseAfterError(int lastError) noexcept {
    if (lastError == 0) SendCloseAlert();
    EndSession();
    return beneath_->CloseAfterError(lastError);
}

// Leaves client_, receiveArea_ and cut_ as they are, and does no harm when there is no session.
void TlsTransport::EndSession() noexcept {
    session_.reset();
    plain_.clear();
    plain_.shrink_to_fit();
    plainStart_ = 0;
    outgoing_.clear();
    closed_ = false;
    mayHoldMore_ = false;
    pendingError_ = 0;
}

}  // namespace tovrin::platform
