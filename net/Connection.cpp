#include "net/Connection.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <string>
#include <utility>

#include "net/BodyRoom.h"
#include "net/GrowUncleared.h"
#include "net/IdExceptions.h"
#include "net/SocketError.h"
#include "net/TlsFailureText.h"
#include "base/Exception.h"
#include "net/transport/HostLookup.h"
#include "base/ScopeGuard.h"
#include "platform/TerminationRequest.h"
#include "net/transport/WinsockErrors.h"

namespace tovrin::net {
namespace {

constexpr int kProbeMilliseconds = 1;

// Receive errors after which the socket is of no more use.
bool MeansConnectionGone(int number) noexcept {
    return number == platform::kWsaConnectionAborted || number == platform::kWsaShutdown;
}

// Send errors after which the socket is of no more use; a reset counts here too.
bool MeansSendingGone(int number) noexcept {
    return MeansConnectionGone(number) || number == platform::kWsaConnectionReset;
}

// A termination request ended a wait: the fetch ends quietly, with nothing to show.
[[noreturn]] void RaiseAbort() { throw EAbort(kOperationAbortedMessage); }

[[noreturn]] void RaiseReadLimitReached() { throw EIdReadLimitReached(kReadLimitReachedMessage); }

}  // namespace

Connection::Connection() : Connection(platform::TcpTransportFactory()) {}

Connection::Connection(const platform::TransportFactory& makeTransport, platform::AddressFamily family)
    : socket_(makeTransport()), family_(family) {
    platform::SocketsStart started = socket_->Start();
    switch (started.outcome) {
        case platform::SocketsStart::Outcome::Started: break;
        case platform::SocketsStart::Outcome::LoadFailed: {
            std::string message = kWinsockLoadFailedMessage;
            if (started.loadError) message += ": " + *started.loadError;
            throw EIdWS2StubError(std::move(message));
        }
        case platform::SocketsStart::Outcome::StartupFailed:
            throw EIdStackInitializationFailed(kStackInitializationFailedMessage);
    }
}

void Connection::RaiseTransportError(int number) {
    if (number == platform::kTerminationRequested) RaiseAbort();
    if (number != platform::kTlsFailed) RaiseSocketError(number);
    // A secured stream that failed is of no more use.
    (void)DropSocket();
    const platform::TlsFailure& failure = socket_->LastTlsFailure();
    std::string message = TlsFailureMessage(failure, securedHost_);
    using Kind = platform::TlsFailure::Kind;
    switch (failure.kind) {
        case Kind::LibraryUnavailable: throw ETlsUnavailable(std::move(message));
        case Kind::CertificateNotTrusted: throw ETlsCertificateNotTrusted(std::move(message));
        case Kind::AlertReceived: throw ETlsAlert(std::move(message));
        case Kind::HandshakeFailed:
        case Kind::HandshakeTimedOut:
        case Kind::ClosedDuringHandshake: throw ETlsHandshakeFailed(std::move(message));
        case Kind::StreamBroken: break;
    }
    throw ETlsStreamBroken(std::move(message));
}

void Connection::OpenConnection(std::string_view host, std::uint16_t port, const platform::TlsPeer* secure) {
    if (state_ == State::Open) throw EIdAlreadyConnected(kAlreadyConnectedMessage);
    start_ = end_ = 0;
    try {
        if (socket_->Create(family_) != 0) throw EIdInvalidSocket(kInvalidSocketMessage);
        state_ = State::Open;
        if (const int error = socket_->BindAnyAddress()) {
            if (error == platform::kWsaAddressInUse) throw EIdCouldNotBindSocket(kCouldNotBindMessage);
            RaiseSocketError(error);
        }
        // The name lookup cannot be cut short once it runs, so none starts
        // after a termination request.
        if (platform::TerminationRequest::Requested()) RaiseAbort();
        const platform::AddressLookup found = platform::LookupAddress(host, family_);
        if (found.error != 0) RaiseSocketError(found.error);
        if (MillisecondsToDeadline() == 0) RaiseSocketError(platform::kWsaTimedOut);
        if (const int error = socket_->Connect(found.address, port, MillisecondsToDeadline())) {
            if (error == platform::kTerminationRequested) RaiseAbort();
            RaiseSocketError(error);
        }
        if (const int error = socket_->ReadBackAddresses()) RaiseSocketError(error);
        if (secure != nullptr) Secure(*secure);
    } catch (...) {
        (void)DropSocket();
        throw;
    }
}

void Connection::Secure(const platform::TlsPeer& peer) {
    securedHost_ = peer.hostName;
    if (const int error = socket_->Secure(peer, MillisecondsToDeadline())) RaiseTransportError(error);
}

void Connection::SecureConnection(const platform::TlsPeer& peer) {
    if (state_ != State::Open) throw EIdNotConnected(kNotConnectedMessage);
    try {
        if (BufferedBytes() != 0) throw EIdException(kUndefinedSituationMessage);
        Secure(peer);
    } catch (...) {
        (void)DropSocket();
        throw;
    }
}

void Connection::CloseConnection() noexcept {
    (void)DropSocket();
    state_ = State::Closed;
}

int Connection::DropSocket(int lastError) noexcept {
    state_ = State::Dropped;
    return socket_->CloseAfterError(lastError);
}

std::string_view Connection::Buffered() const noexcept { return {buffer_.get() + start_, end_ - start_}; }

void Connection::MakeRoom(std::size_t count) {
    if (capacity_ - end_ >= count) return;
    const std::size_t buffered = BufferedBytes();
    if (capacity_ - buffered >= count) {
        if (buffered != 0) std::memmove(buffer_.get(), buffer_.get() + start_, buffered);
    } else {
        auto larger = std::make_unique_for_overwrite<char[]>(buffered + count);
        if (buffered != 0) std::memcpy(larger.get(), buffer_.get() + start_, buffered);
        buffer_ = std::move(larger);
        capacity_ = buffered + count;
    }
    start_ = 0;
    end_ = buffered;
}

void Connection::Append(const char* bytes, std::size_t count) {
    if (count == 0) return;
    MakeRoom(count);
    std::memcpy(buffer_.get() + end_, bytes, count);
    end_ += count;
}

bool Connection::HandleReceiveError(int number, std::size_t pending) {
    if (MeansConnectionGone(number)) {
        (void)DropSocket();
        if (BufferedBytes() + pending == 0) RaiseTransportError(number);
        return false;
    }
    RaiseTransportError(number);
}

bool Connection::TakeReceived() {
    // Received straight into the buffer, after what it holds.
    MakeRoom(kReceiveSize);
    const platform::IoResult received = socket_->Receive(buffer_.get() + end_, kReceiveSize);
    end_ += std::min(received.count, kReceiveSize);
    if (received.error != 0) return HandleReceiveError(received.error);
    if (received.count == 0) {
        (void)DropSocket();
        return false;
    }
    return true;
}

int Connection::MillisecondsToDeadline() const noexcept {
    if (!deadline_) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - socket_->Now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

void Connection::RaiseOwnReadTimeout() {
    (void)DropSocket();
    throw EIdReadTimeout(kReadTimeoutMessage);
}

void Connection::LimitReads(ReadLimit limit) {
    readLimit_ = ReadAllowance{limit.bytes, socket_->Now() + limit.time};
}

bool Connection::AwaitData(std::size_t pending) {
    switch (state_) {
        case State::Closed: throw EIdNotConnected(kNotConnectedMessage);
        case State::Dropped: return false;  // the close has been seen
        case State::Open: break;
    }
    // The shortest of the limits ends the wait, and says how it fails.
    enum class Bound { Timeout, Own, Allowance };
    int timeoutMs = readTimeout_ > 0 ? readTimeout_ : -1;
    Bound endsAt = Bound::Timeout;
    const auto takeShorter = [&timeoutMs, &endsAt](long long left, Bound bound) {
        if (timeoutMs < 0 || left < timeoutMs) {
            timeoutMs = static_cast<int>(std::min<long long>(left, INT_MAX));
            endsAt = bound;
        }
    };
    if (silenceLimit_.count() > 0) takeShorter(silenceLimit_.count(), Bound::Own);
    if (deadline_) {
        const int left = MillisecondsToDeadline();
        if (left == 0) RaiseOwnReadTimeout();
        takeShorter(left, Bound::Own);
    }
    if (readLimit_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(readLimit_->deadline - socket_->Now()).count();
        if (readLimit_->bytesLeft == 0 || left <= 0) RaiseReadLimitReached();
        takeShorter(left, Bound::Allowance);
    }
    int error = 0;
    switch (socket_->WaitReadable(timeoutMs, error)) {
        case platform::Readiness::TimedOut:
            if (endsAt == Bound::Allowance) RaiseReadLimitReached();
            if (endsAt == Bound::Own) RaiseOwnReadTimeout();
            throw EIdReadTimeout(kReadTimeoutMessage);
        case platform::Readiness::TerminationRequested: RaiseAbort();
        case platform::Readiness::Failed: return HandleReceiveError(error, pending);
        case platform::Readiness::Readable: break;
    }
    return true;
}

bool Connection::Fill() {
    if (!AwaitData(0)) return false;
    const std::size_t bufferedBefore = BufferedBytes();
    const bool open = TakeReceived();
    CountAgainstReadLimit(BufferedBytes() - bufferedBefore);
    return open;
}

bool Connection::ReceiveInto(char* destination, std::size_t size, std::size_t pending, std::size_t& received) {
    received = 0;
    if (!AwaitData(pending)) return false;
    const platform::IoResult result = socket_->Receive(destination, size);
    received = std::min(result.count, size);
    CountAgainstReadLimit(received);
    if (result.error != 0) return HandleReceiveError(result.error, pending + received);
    if (result.count == 0) {
        (void)DropSocket();
        return false;
    }
    return true;
}

void Connection::ProbeForClose() {
    switch (state_) {
        case State::Closed:
        case State::Dropped: return;
        case State::Open: break;
    }
    // A buffer that already holds a receive's worth has the next reply's
    // start: the coming reads take from it first. Taking more here would let
    // a service that sends ahead grow the buffer by a receive at every fetch.
    if (BufferedBytes() >= kReceiveSize) return;
    int error = 0;
    switch (socket_->WaitReadable(kProbeMilliseconds, error)) {
        case platform::Readiness::TimedOut: return;
        case platform::Readiness::TerminationRequested: RaiseAbort();
        case platform::Readiness::Failed: (void)HandleReceiveError(error); return;
        case platform::Readiness::Readable: (void)TakeReceived(); return;
    }
}

void Connection::BeginSendBatch() {
    batch_.clear();
    batching_ = true;
}

void Connection::SendLine(std::string_view line) {
    batch_ += line;
    batch_ += "\r\n";
    if (!batching_) EndSendBatch();
}

void Connection::EndSendBatch() {
    const std::string data = std::move(batch_);
    batch_.clear();
    batching_ = false;
    switch (state_) {
        case State::Closed: throw EIdNotConnected(kNotConnectedMessage);
        case State::Dropped: throw EIdConnClosedGracefully(kConnClosedGracefullyMessage);
        case State::Open: break;
    }
    std::size_t sent = 0;
    while (sent < data.size()) {
        const platform::IoResult result = socket_->Send(data.data() + sent, data.size() - sent);
        if (result.error == platform::kTerminationRequested) RaiseAbort();
        if (result.error != 0) {
            // Users are shown the number the sockets layer holds once the
            // socket is closed, which need not be the one the send failed with.
            if (MeansSendingGone(result.error)) RaiseTransportError(DropSocket(result.error));
            RaiseTransportError(result.error);
        }
        if (result.count == 0) {
            (void)DropSocket();
            if (BufferedBytes() == 0) throw EIdConnClosedGracefully(kConnClosedGracefullyMessage);
            return;
        }
        sent += result.count;
    }
}

std::string Connection::ReceiveLine() {
    std::string line;
    ReceiveLineInto(line);
    return line;
}

void Connection::ReceiveLineInto(std::string& result) { result.assign(ReceiveLineView()); }

std::string_view Connection::ReceiveLineViewFilling() {
    const bool closeSeenBefore = state_ == State::Dropped;
    for (;;) {
        if (const std::optional<std::string_view> line = BufferedLine()) return *line;
        if (BufferedBytes() > kMaxLineLength) throw EIdReadLnMaxLineLengthExceeded(kMaxLineLengthExceededMessage);
        if (!Fill()) {
            // An unfinished line at the peer's close reads as an empty line and stays buffered.
            if (closeSeenBefore || BufferedBytes() == 0) {
                throw EIdConnClosedGracefully(kConnClosedGracefullyMessage);
            }
            return {};
        }
    }
}

void Connection::ReceiveToStream(std::string& stream, std::size_t count) { ReadCounted(count, &stream); }

void Connection::ReceiveToStreamUntilClose(std::string& stream, std::size_t maxBytes) {
    if (stream.size() + BufferedBytes() > maxBytes) throw EIdReplyTooLarge(BodyTooLargeMessage(maxBytes));
    stream.append(Buffered());
    Consume(BufferedBytes());
    // Received bytes count as the stream's at once, as if appended from the
    // buffer after each receive. The stream is grown a receive's worth at a
    // time, uncleared where the library allows, and cut back to what came;
    // the byte that passes the limit goes back to the buffer, unread.
    std::size_t kept = stream.size();
    // The limit and the one byte past it that fails the read.
    const std::size_t mostEverHeld = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    const platform::ScopeGuard cutToKept([this, &stream, &kept, maxBytes] {
        if (kept > maxBytes) Append(stream.data() + maxBytes, kept - maxBytes);
        stream.resize(std::min(kept, maxBytes));
    });
    for (;;) {
        if (kept > maxBytes) throw EIdReplyTooLarge(BodyTooLargeMessage(maxBytes));
        // One byte past the limit is enough to know it was passed.
        const std::size_t room = maxBytes - kept;
        const std::size_t wanted = room < kReceiveSize ? room + 1 : kReceiveSize;
        if (stream.size() - kept < wanted) {
            stream.reserve(BodyRoom(kept + wanted, stream.capacity(), mostEverHeld));
            GrowUncleared(stream, kept + wanted);
        }
        std::size_t received = 0;
        const bool more = ReceiveInto(stream.data() + kept, wanted, 0, received);
        kept += received;
        if (!more) {
            if (kept > maxBytes) throw EIdReplyTooLarge(BodyTooLargeMessage(maxBytes));
            // Over TLS only the TLS close says that the end came: a close
            // without it may be someone on the way cutting the reply short.
            if (socket_->CloseWasCut()) throw ETlsStreamBroken(kCutCloseMessage);
            return;
        }
    }
}

void Connection::Skip(std::size_t count) { ReadCounted(count, nullptr); }

void Connection::ReadCounted(std::size_t count, std::string* stream) {
    const std::size_t fromBuffer = std::min(count, BufferedBytes());
    if (stream != nullptr) stream->append(Buffered().substr(0, fromBuffer));
    Consume(fromBuffer);
    std::size_t remaining = count - fromBuffer;
    if (stream != nullptr) {
        ReceiveChunksInto(*stream, remaining);
        return;
    }
    // Chunks are delivered whole or not at all, and the buffer never holds
    // more than a chunk and one receive.
    while (remaining > 0) {
        const std::size_t chunk = std::min(remaining, kReceiveSize);
        while (BufferedBytes() < chunk) {
            if (!Fill()) throw EIdConnClosedGracefully(kConnClosedGracefullyMessage);
        }
        Consume(chunk);
        remaining -= chunk;
    }
}

void Connection::ReceiveChunksInto(std::string& stream, std::size_t count) {
    // Only called with the buffer emptied, so what goes back to it keeps its place.
    while (count > 0) {
        const std::size_t chunk = std::min(count, kReceiveSize);
        const std::size_t start = stream.size();
        GrowUncleared(stream, start + chunk);
        std::size_t filled = 0;
        platform::ScopeGuard keepUnfinished([this, &stream, start, &filled] {
            Append(stream.data() + start, filled);
            stream.resize(start);
        });
        while (filled < chunk) {
            std::size_t received = 0;
            const bool more = ReceiveInto(stream.data() + start + filled, chunk - filled, filled, received);
            filled += received;
            if (!more) throw EIdConnClosedGracefully(kConnClosedGracefullyMessage);
        }
        keepUnfinished.Dismiss();
        count -= chunk;
    }
}

void Connection::SkipUntilClose() {
    do {
        Consume(BufferedBytes());
    } while (Fill());
}

}  // namespace tovrin::net
