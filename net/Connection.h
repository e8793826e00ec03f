#pragma once
// The TCP connection beneath the HTTP client: a blocking socket with a receive
// buffer, read by lines or by counts, written in batches. Every wait gives way
// to a termination request, which ends the operation with EAbort. The socket
// is a transport made by the factory the connection is given: the TCP socket
// unless told otherwise.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/transport/Transport.h"

namespace tovrin::net {

class Connection {
public:
    // The longest line a reply may hold before its line feed (a carriage return counted).
    static constexpr std::size_t kMaxLineLength = 16384;
    // The most bytes one receive call takes, and the chunk size of counted reads.
    static constexpr std::size_t kReceiveSize = 32768;

    Connection();
    // `makeTransport` is called once, here, and must give a transport, which
    // is then started: EIdWS2StubError when the sockets library cannot be
    // loaded, EIdStackInitializationFailed when it will not start.
    // Every connection is made over `family`, the host looked up for it.
    explicit Connection(const platform::TransportFactory& makeTransport,
                        platform::AddressFamily family = platform::AddressFamily::IPv4);

    // Looks the host up, then connects with one blocking connect; with
    // `secure`, the stream is then secured by TLS for that peer, and a
    // failure of it raises an ETlsError (one of IdExceptions.h).
    void OpenConnection(std::string_view host, std::uint16_t port, const platform::TlsPeer* secure = nullptr);
    // Secures the open connection by TLS for `peer`, as OpenConnection does:
    // for a tunnel through a proxy, once the proxy has opened it. Bytes
    // already buffered would come from outside TLS, and fail it.
    void SecureConnection(const platform::TlsPeer& peer);
    // Drops the socket if there is one and forgets it: afterwards nothing is
    // open, and a read that needs the socket fails with "Not Connected".
    void CloseConnection() noexcept;
    [[nodiscard]] bool IsOpen() const noexcept { return state_ == State::Open; }
    // One 1 ms look at an idle connection before it is reused: notices the
    // peer's close, takes bytes that were waiting, or reports a receive error.
    // When a receive's worth of bytes is buffered already, it does not look.
    void ProbeForClose();

    void BeginSendBatch();
    void SendLine(std::string_view line);
    // Sends every collected line as one block, then forgets them, also on failure.
    void EndSendBatch();

    // The next line without its line feed and one carriage return before it.
    [[nodiscard]] std::string ReceiveLine();
    // The same into `line`, whose storage a caller reading many lines reuses.
    void ReceiveLineInto(std::string& line);
    // The same where it lies in the receive buffer, uncopied: valid until
    // the next call that reads, opens or closes, which may move or refill
    // the buffer. For a caller that only looks at the line or copies it.
    [[nodiscard]] std::string_view ReceiveLineView() {
        // A head's lines are mostly buffered already: those cost no call.
        const std::optional<std::string_view> line = BufferedLine();
        return line ? *line : ReceiveLineViewFilling();
    }
    // Appends exactly `count` bytes to `stream`. Bytes not buffered yet are
    // received straight into `stream`, so reserving room there beforehand
    // makes a long read cost one copy of each byte and no regrowth.
    void ReceiveToStream(std::string& stream, std::size_t count);
    // Appends every byte until the peer closes, received straight into
    // `stream` as above; more than `maxBytes` in the stream fails with
    // EIdReplyTooLarge.
    void ReceiveToStreamUntilClose(std::string& stream, std::size_t maxBytes);
    // The same two reads for bytes nobody needs: they are taken from the
    // socket, with the same waits and the same failures, and dropped, so the
    // memory they need stays that of the receive buffer.
    void Skip(std::size_t count);
    void SkipUntilClose();

    // A bound on all the reads to come, until LiftReadLimit: at most `bytes`
    // more taken from the socket, and no wait past `time` from now on the
    // transport's clock. A read that needs more once either is spent raises
    // EIdReadLimitReached, and the bytes it had taken stay buffered.
    struct ReadLimit {
        std::size_t bytes;
        std::chrono::milliseconds time;
    };
    void LimitReads(ReadLimit limit);
    void LiftReadLimit() noexcept { readLimit_.reset(); }

    // Limit in milliseconds for each wait for data; 0 waits without limit.
    [[nodiscard]] int ReadTimeout() const noexcept { return readTimeout_; }
    void SetReadTimeout(int milliseconds) noexcept { readTimeout_ = milliseconds; }

    // Limits of the connection's own beside ReadTimeout, so that no peer can
    // hold a read for ever: every wait for data ends after `silence` without
    // any (0: no such limit), and none goes past the deadline, while there is
    // one, on the transport's clock; the connect and the TLS handshake end
    // there too. A read that meets either raises EIdReadTimeout and drops the
    // socket, as the rest of that reply would be read as the next one; a
    // connect fails with socket error 10060.
    void SetSilenceLimit(std::chrono::milliseconds silence) noexcept { silenceLimit_ = silence; }
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;
    void SetDeadline(Deadline deadline) noexcept { deadline_ = deadline; }
    [[nodiscard]] Deadline CurrentDeadline() const noexcept { return deadline_; }

    [[nodiscard]] std::size_t BufferedBytes() const noexcept { return end_ - start_; }
    [[nodiscard]] const platform::Transport& Socket() const noexcept { return *socket_; }

private:
    void Secure(const platform::TlsPeer& peer);
    // Exactly `count` bytes, appended to `stream` or, without one, dropped.
    void ReadCounted(std::size_t count, std::string* stream);
    // The part of a counted read beyond what was buffered: whole chunks
    // received into `stream` itself. A chunk the peer leaves unfinished goes
    // back to the buffer, where the next read finds it, as if it had been
    // received there.
    void ReceiveChunksInto(std::string& stream, std::size_t count);
    [[nodiscard]] std::string_view Buffered() const noexcept;
    // The next line when the buffer holds its line feed, taken from it; its
    // bytes stay where they are until the next receive writes over them. A
    // line feed past the longest line fails as surely as none, so it is not
    // looked for that far.
    [[nodiscard]] std::optional<std::string_view> BufferedLine() noexcept {
        const std::size_t buffered = BufferedBytes();
        if (buffered == 0) return std::nullopt;
        const char* const begin = buffer_.get() + start_;
        const auto* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', std::min(buffered, kMaxLineLength + 1)));
        if (lineFeed == nullptr) return std::nullopt;
        const auto length = static_cast<std::size_t>(lineFeed - begin);
        Consume(length + 1);
        return std::string_view(begin, length != 0 && begin[length - 1] == '\r' ? length - 1 : length);
    }
    [[nodiscard]] std::string_view ReceiveLineViewFilling();
    // Consumed bytes are never written over: what is buffered starts at
    // the storage's start again once all of it is consumed.
    void Consume(std::size_t count) noexcept {
        start_ += count;
        if (start_ == end_) start_ = end_ = 0;
    }
    // Room for `count` more bytes after the buffered ones: the buffered
    // bytes move to the storage's start, or to a larger storage.
    void MakeRoom(std::size_t count);
    void Append(const char* bytes, std::size_t count);
    // Takes bytes from the socket into the buffer; false once the peer's close is known.
    [[nodiscard]] bool Fill();
    // Bytes taken from the socket spend the read limit, while there is one.
    void CountAgainstReadLimit(std::size_t taken) noexcept {
        if (readLimit_) readLimit_->bytesLeft -= std::min(readLimit_->bytesLeft, taken);
    }
    [[nodiscard]] bool TakeReceived();
    // Waits until the socket has something to collect; false once the
    // peer's close is known. `pending` as for HandleReceiveError.
    [[nodiscard]] bool AwaitData(std::size_t pending);
    // One wait and one receive of up to `size` bytes into `destination`,
    // outside the buffer; `received` says how many came. False once the
    // peer's close is known. `pending` as for HandleReceiveError.
    [[nodiscard]] bool ReceiveInto(char* destination, std::size_t size, std::size_t pending, std::size_t& received);
    // Receive errors that mean the connection is gone count as the peer's
    // close while received bytes are still waiting: in the buffer, or the
    // `pending` bytes of an unfinished chunk received outside it.
    [[nodiscard]] bool HandleReceiveError(int number, std::size_t pending = 0);
    // Closes this side and enters Dropped; gives the last error number as
    // read after closing, `lastError` unless closing left one of its own.
    int DropSocket(int lastError = 0) noexcept;
    // A transport's error number as its exception: a socket error, the
    // termination request's EAbort, or the TLS failure the transport holds.
    [[noreturn]] void RaiseTransportError(int number);
    // Milliseconds left until the deadline, at least 0; -1 without a deadline.
    [[nodiscard]] int MillisecondsToDeadline() const noexcept;
    // The deadline, or the silence, ended a read: the socket goes.
    [[noreturn]] void RaiseOwnReadTimeout();

    // Where the connection stands. The socket is open exactly in Open.
    //  - Closed: no socket at all, as at the start and after CloseConnection;
    //    a read that needs the socket, and any send, fail with "Not Connected".
    //  - Open: a socket made by OpenConnection (from its creation on) and not
    //    dropped since.
    //  - Dropped: this side closed the socket after the peer's close was seen,
    //    after a failed opening, or after an error that leaves the socket of no
    //    more use. The socket is still known: reads end as at the peer's close
    //    (buffered bytes are delivered first), and sends fail with "Connection
    //    Closed Gracefully.".
    // Only OpenConnection leads to Open, only CloseConnection to Closed, and
    // only DropSocket to Dropped.
    enum class State { Closed, Open, Dropped };

    std::unique_ptr<platform::Transport> socket_;
    platform::AddressFamily family_ = platform::AddressFamily::IPv4;
    State state_ = State::Closed;
    std::string securedHost_;  // the host the stream was secured for, for the failures' words
    // The receive buffer: received into directly, never cleared, so that a
    // receive costs no copy and no clearing of its room. Bytes in [start_,
    // end_) are buffered; made at the first receive.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t start_ = 0;  // bytes before it are consumed
    std::size_t end_ = 0;
    int readTimeout_ = 0;
    std::chrono::milliseconds silenceLimit_{0};
    Deadline deadline_;
    struct ReadAllowance {
        std::size_t bytesLeft;
        std::chrono::steady_clock::time_point deadline;
    };
    std::optional<ReadAllowance> readLimit_;
    std::string batch_;
    bool batching_ = false;
};

}  // namespace tovrin::net
