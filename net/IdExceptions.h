#pragma once
// The failures of the HTTP client and its connection, with the class names the
// error display shows for them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "base/Exception.h"

namespace tovrin::net {

TOVRIN_EXCEPTION_CLASS(EIdException, Exception);
TOVRIN_EXCEPTION_CLASS(EIdSilentException, EIdException);
TOVRIN_EXCEPTION_CLASS(EIdConnClosedGracefully, EIdSilentException);
TOVRIN_EXCEPTION_CLASS(EIdReadTimeout, EIdException);
TOVRIN_EXCEPTION_CLASS(EIdNotConnected, EIdException);
TOVRIN_EXCEPTION_CLASS(EIdAlreadyConnected, EIdException);
TOVRIN_EXCEPTION_CLASS(EIdReadLnMaxLineLengthExceeded, EIdException);
TOVRIN_EXCEPTION_CLASS(EIdInvalidSocket, EIdException);
TOVRIN_EXCEPTION_CLASS(EIdCouldNotBindSocket, EIdException);
TOVRIN_EXCEPTION_CLASS(EIdWS2StubError, EIdException);
TOVRIN_EXCEPTION_CLASS(EIdStackInitializationFailed, EIdException);
TOVRIN_EXCEPTION_CLASS(EIdProtocolReplyError, EIdException);
// A limit of ours that a hostile or broken service has exceeded.
TOVRIN_EXCEPTION_CLASS(EIdReplyTooLarge, EIdException);
// A bound the client set on its own reads (Connection::LimitReads) is spent;
// the client turns it into the failure it stands for, so it is never shown.
TOVRIN_EXCEPTION_CLASS(EIdReadLimitReached, EIdException);
// A secure connection to the service failed: its TLS library, its handshake,
// its certificate or its stream (net/TlsFailureText.h gives the words).
TOVRIN_EXCEPTION_CLASS(ETlsError, EIdException);
TOVRIN_EXCEPTION_CLASS(ETlsUnavailable, ETlsError);
TOVRIN_EXCEPTION_CLASS(ETlsCertificateNotTrusted, ETlsError);
TOVRIN_EXCEPTION_CLASS(ETlsAlert, ETlsError);
TOVRIN_EXCEPTION_CLASS(ETlsHandshakeFailed, ETlsError);
TOVRIN_EXCEPTION_CLASS(ETlsStreamBroken, ETlsError);

inline constexpr const char* kConnClosedGracefullyMessage = "Connection Closed Gracefully.";
inline constexpr const char* kReadTimeoutMessage = "Read Timeout";
inline constexpr const char* kNotConnectedMessage = "Not Connected";
inline constexpr const char* kAlreadyConnectedMessage = "Already connected.";
inline constexpr const char* kMaxLineLengthExceededMessage = "Max line length exceeded.";
inline constexpr const char* kInvalidSocketMessage = "Cannot allocate socket.";
inline constexpr const char* kCouldNotBindMessage = "Could not bind socket. Address and port are already in use.";
inline constexpr const char* kUndefinedSituationMessage = "Undefined situation";
inline constexpr const char* kReadLimitReachedMessage = "Read limit reached";
inline constexpr const char* kWinsockLoadFailedMessage = "Error on loading Winsock2 library (WS2_32.DLL)";
inline constexpr const char* kStackInitializationFailedMessage = "Winsock Initialization Error.";

// A sockets call failed; carries the Windows Sockets error number.
class EIdSocketError : public EIdException {
public:
    EIdSocketError(int lastError, std::string message)
        : EIdException(std::move(message)), lastError_(lastError) {}
    [[nodiscard]] const char* ClassName() const noexcept override { return "EIdSocketError"; }
    [[nodiscard]] int LastError() const noexcept { return lastError_; }

private:
    int lastError_;
};

// What a reply body over one of our limits is reported with.
[[nodiscard]] inline std::string BodyTooLargeMessage(std::size_t limit) {
    return "The address service sent a reply body larger than " + std::to_string(limit) + " bytes.";
}

// A reply that is not a success: the message is the status line as received.
// Its body is read and dropped: nothing shows it, so the failure does not
// carry it (a hostile service's error page would only fill memory). Of its
// head, only the "Retry-After" value is kept, as received (one header line
// at most, so bounded by the line length limit), for a caller that passes
// a busy service over for a while.
class EIdHTTPProtocolException : public EIdProtocolReplyError {
public:
    EIdHTTPProtocolException(std::string statusLine, int errorCode, std::string retryAfter = {})
        : EIdProtocolReplyError(std::move(statusLine)), errorCode_(errorCode), retryAfter_(std::move(retryAfter)) {}
    [[nodiscard]] const char* ClassName() const noexcept override { return "EIdHTTPProtocolException"; }
    [[nodiscard]] int ErrorCode() const noexcept { return errorCode_; }
    // Empty when the reply had none.
    [[nodiscard]] const std::string& RetryAfter() const noexcept { return retryAfter_; }

private:
    int errorCode_;
    std::string retryAfter_;
};

}  // namespace tovrin::net
