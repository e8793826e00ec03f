#pragma once
// A transport that can turn TLS on: until Secure, every call goes to the
// transport beneath unchanged; from Secure until the stream is closed, the
// bytes received and sent are those of a TLS session (TlsEngine.h). The waits
// are the transport's own, so a termination request and the connection's
// read timeouts work through TLS as over the plain stream.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/transport/TlsEngine.h"
#include "net/transport/Transport.h"

namespace tovrin::platform {

class TlsTransport final : public Transport {
public:
    // The longest a handshake may take, from the client's hello to the
    // server's last message: a server that stalls in it cannot hold the window.
    static constexpr std::chrono::milliseconds kHandshakeTimeout{10000};

    // `makeClient` is called at the first Secure, so that a plain connection
    // never loads the TLS library.
    using TlsClientMaker = std::unique_ptr<TlsClient> (*)();
    explicit TlsTransport(std::unique_ptr<Transport> beneath, TlsClientMaker makeClient = &MakeSystemTlsClient,
                          std::chrono::milliseconds handshakeTimeout = kHandshakeTimeout);
    ~TlsTransport() override;

    [[nodiscard]] SocketsStart Start() override { return beneath_->Start(); }
    [[nodiscard]] int Create(AddressFamily family) noexcept override;
    [[nodiscard]] int BindAnyAddress() noexcept override { return beneath_->BindAnyAddress(); }
    [[nodiscard]] int Connect(const IpAddress& address, std::uint16_t port, int timeoutMs) noexcept override {
        return beneath_->Connect(address, port, timeoutMs);
    }
    [[nodiscard]] int ReadBackAddresses() noexcept override { return beneath_->ReadBackAddresses(); }

    [[nodiscard]] int Secure(const TlsPeer& peer, int timeoutMs) noexcept override;
    [[nodiscard]] const TlsFailure& LastTlsFailure() const noexcept override { return failure_; }
    // Whether the stream is secured now, and whether its handshake resumed an
    // earlier session.
    [[nodiscard]] bool Secured() const noexcept { return session_ != nullptr; }
    [[nodiscard]] bool Resumed() const noexcept { return session_ != nullptr && session_->Resumed(); }
    [[nodiscard]] bool CloseWasCut() const noexcept override { return cut_; }
    [[nodiscard]] const Transport& Beneath() const noexcept { return *beneath_; }

    [[nodiscard]] Readiness WaitReadable(int timeoutMs, int& error) noexcept override;
    [[nodiscard]] IoResult Receive(char* buffer, std::size_t size) noexcept override;
    [[nodiscard]] IoResult Send(const char* data, std::size_t size) noexcept override;

    // A secured stream sends its close alert first, when it can still send.
    void Close() noexcept override;
    [[nodiscard]] int CloseAfterError(int lastError) noexcept override;

    [[nodiscard]] std::chrono::steady_clock::time_point Now() const noexcept override { return beneath_->Now(); }
    [[nodiscard]] const std::string& LocalAddress() const noexcept override { return beneath_->LocalAddress(); }
    [[nodiscard]] std::uint16_t LocalPort() const noexcept override { return beneath_->LocalPort(); }
    [[nodiscard]] const std::string& PeerAddress() const noexcept override { return beneath_->PeerAddress(); }
    [[nodiscard]] std::uint16_t PeerPort() const noexcept override { return beneath_->PeerPort(); }

private:
    // Sends all of `outgoing_` through the transport beneath, then empties it.
    [[nodiscard]] int Flush() noexcept;
    [[nodiscard]] int Fail(TlsFailure failure) noexcept;
    [[nodiscard]] int Handshake(std::chrono::milliseconds limit) noexcept;
    [[nodiscard]] int CheckCertificate(const TlsPeer& peer) noexcept;
    // One receive from beneath, decrypted; the outcome is kept in the members.
    void ReceiveAndDecrypt() noexcept;
    // Decrypts `incoming` into plain_, answering what the session must.
    void Decrypt(std::string_view incoming) noexcept;
    // Asks the session for records it holds already, when it may hold some.
    void DecryptWhatTheSessionHolds() noexcept;
    [[nodiscard]] bool HasSomethingToReport() const noexcept;
    void SendCloseAlert() noexcept;
    // Forgets the session and what it had buffered; the last failure stays.
    void EndSession() noexcept;

    std::unique_ptr<Transport> beneath_;
    TlsClientMaker makeClient_;
    std::chrono::milliseconds handshakeTimeout_;
    std::unique_ptr<TlsClient> client_;     // made at the first Secure, kept for resumption
    std::unique_ptr<TlsSession> session_;   // while the stream is secured
    TlsFailure failure_;
    std::string plain_;     // decrypted and not yet received
    std::size_t plainStart_ = 0;
    std::string outgoing_;  // records to send
    std::unique_ptr<char[]> receiveArea_;
    // What the stream has to report once plain_ is empty: the server's close,
    // an error number from beneath, or kTlsFailed.
    bool closed_ = false;
    bool mayHoldMore_ = false;
    int pendingError_ = 0;
    // The server's end came without the TLS close; kept past the session's
    // end, until the next connection.
    bool cut_ = false;
};

}  // namespace tovrin::platform
