/*
 * Runs the client side of TLS over Schannel without touching a socket: callers hand in received
 * bytes and get back the bytes to send. The client loads the system libraries for its first
 * session, acquires one credentials handle and lends it to its sessions, so it must outlive them.
 * A session goes through Handshake until Done, then Decrypt and Encrypt, and Close at the end;
 * received bytes wait in one buffer that handshake and reading share. Schannel is told not to
 * judge the certificate, so a finished handshake does not mean a trusted server until CheckChain
 * has passed.
 */
#include "net/transport/win32/SchannelEngine.h"

#include <windows.h>
#define SECURITY_WIN32
// SCH_CREDENTIALS, the credentials that TLS 1.3 needs, are declared only with it.
#define SCHANNEL_USE_BLACKLISTS
#include <subauth.h>
#include <schannel.h>
#include <security.h>
#include <sspi.h>
#include <wincrypt.h>
#include <bcrypt.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "net/transport/LiteralAddress.h"
#include "net/transport/TlsEngine.h"
#include "platform/win32/LibraryFunction.h"
#include "net/transport/win32/SchannelStatus.h"
#include "platform/win32/ScopedHandles.h"
#include "platform/win32/WideText.h"

namespace tovrin::platform {
namespace {

constexpr const wchar_t* kSecur32 = L"secur32.dll";
constexpr const wchar_t* kCrypt32 = L"crypt32.dll";

// What the engine calls of the two libraries.
struct Api {
    // The table lies inside secur32.dll, so it is valid only while that library stays loaded.
    const SecurityFunctionTableW* sspi = nullptr;
    decltype(&::CertGetCertificateChain) CertGetCertificateChain = nullptr;
    decltype(&::CertVerifyCertificateChainPolicy) CertVerifyCertificateChainPolicy = nullptr;
    decltype(&::CertFreeCertificateChain) CertFreeCertificateChain = nullptr;
    decltype(&::CertFreeCertificateContext) CertFreeCertificateContext = nullptr;
    decltype(&::CertFindExtension) CertFindExtension = nullptr;
    decltype(&::CryptDecodeObjectEx) CryptDecodeObjectEx = nullptr;
    decltype(&::CryptHashCertificate2) CryptHashCertificate2 = nullptr;
    decltype(&::CertCreateCertificateContext) CertCreateCertificateContext = nullptr;
    decltype(&::CertNameToStrW) CertNameToStrW = nullptr;
};

// Loaded once and kept for the rest of the process: sessions of any client
// may still hold contexts of the libraries.
std::mutex gMutex;
// Empty until a load has succeeded in full, so a failed load is tried again by the next caller.
// gMutex guards it and the two names below.
std::optional<Api> gApi;
const wchar_t* gSecur32 = kSecur32;
const wchar_t* gCrypt32 = kCrypt32;

// Plain ASCII on one line, as TlsFailure::detail is shown.
std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    // The system allocates the text and writes its address through the last pointer argument,
    // hence the cast. When there is no text for the code, `text` stays null and `length` is 0.
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message;
    for (DWORD i = 0; text != nullptr && i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The line break that ends a system message turns into blanks here, which the trimming
        // below removes: "Access is denied." followed by CR and LF ends at the full stop.
        message += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
    }
    if (text != nullptr) ::LocalFree(text);
    const auto first = message.find_first_not_of(' ');
    // Nothing printable was found, so the number has to do: code 99999 without a text gives "error
    // 99999".
    if (first == std::string::npos) return "error " + std::to_string(code);
    message.erase(message.find_last_not_of(' ') + 1);
    return message.substr(first);
}

// Makes the library's name for error texts: "secur32.dll" gives "SECUR32.DLL". A character beyond
// ASCII becomes '?', which also keeps toupper within the range it is defined for.
std::string UpperName(const wchar_t* name) {
    std::string upper;
    for (const wchar_t* c = name; *c != L'\0'; ++c) {
        upper += *c < 0x80 ? static_cast<char>(std::toupper(static_cast<int>(*c))) : '?';
    }
    return upper;
}

// Only from the system folder: a DLL of that name beside the program is not asked.
HMODULE LoadFromSystem(const wchar_t* name, std::string& error) {
    const HMODULE library = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) error = UpperName(name) + ": " + SystemMessage(::GetLastError());
    return library;
}

// Gives a copy of the function table, loading it under the lock if no earlier call has. On failure
// `error` names the library concerned and gApi stays empty.
std::optional<Api> LoadApi(std::string& error) {
    const std::lock_guard lock(gMutex);
    if (gApi) return gApi;
    Api api;
    LoadedLibrary secur32(LoadFromSystem(gSecur32, error));
    if (!secur32) return std::nullopt;
    INIT_SECURITY_INTERFACE_W init = nullptr;
    // A missing export and a null table both count as failure, since every session works through
    // this table.
    if (!FindFunction(secur32.Get(), "InitSecurityInterfaceW", init) || (api.sspi = init()) == nullptr) {
        error = UpperName(gSecur32) + ": " + SystemMessage(::GetLastError());
        return std::nullopt;
    }
    LoadedLibrary crypt32(LoadFromSystem(gCrypt32, error));
    if (!crypt32) return std::nullopt;
    const HMODULE crypt = crypt32.Get();
    // The search stops at the first function that is missing, so GetLastError still speaks of that
    // one.
    if (!FindFunction(crypt, "CertGetCertificateChain", api.CertGetCertificateChain) ||
        !FindFunction(crypt, "CertVerifyCertificateChainPolicy", api.CertVerifyCertificateChainPolicy) ||
        !FindFunction(crypt, "CertFreeCertificateChain", api.CertFreeCertificateChain) ||
        !FindFunction(crypt, "CertFreeCertificateContext", api.CertFreeCertificateContext) ||
        !FindFunction(crypt, "CertFindExtension", api.CertFindExtension) ||
        !FindFunction(crypt, "CryptDecodeObjectEx", api.CryptDecodeObjectEx) ||
        !FindFunction(crypt, "CryptHashCertificate2", api.CryptHashCertificate2) ||
        !FindFunction(crypt, "CertCreateCertificateContext", api.CertCreateCertificateContext) ||
        !FindFunction(crypt, "CertNameToStrW", api.CertNameToStrW)) {
        error = UpperName(gCrypt32) + ": " + SystemMessage(::GetLastError());
        return std::nullopt;
    }
    // Reached only with both libraries complete, so a partly filled table is never shared. Keep
    // comes last for the same reason: the libraries stay loaded only when the pointers into them
    // are kept.
    gApi = api;
    secur32.Keep();
    crypt32.Keep();
    return gApi;
}

TlsFailure StatusFailure(TlsFailure::Kind kind, SECURITY_STATUS status) {
    return FailureOf(kind, schannel::StatusText(static_cast<std::int32_t>(status)));
}

// SECURITY_FLAG_IGNORE_CERT_CN_INVALID, of wininet.h, for the SSL chain policy.
constexpr DWORD kIgnoreCertificateName = 0x00001000;

// ISC_REQ_ALLOCATE_MEMORY makes Schannel allocate what it wants sent, which Call must therefore
// free. ISC_REQ_STREAM asks for stream semantics, and ISC_REQ_MANUAL_CRED_VALIDATION leaves the
// judgement of the certificate to CheckChain.
constexpr ULONG kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                  ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                  ISC_REQ_MANUAL_CRED_VALIDATION;

// The state of one connection. Encrypt and Decrypt need a handshake that has reached Done: Finish
// fills the record sizes, and bytes that came behind the last handshake message are already
// waiting in pending_.
class SchannelSession final : public TlsSession {
public:
    SchannelSession(const Api& api, CredHandle* credentials, const TlsPeer& peer)
        : api_(api), credentials_(credentials) {
        const std::string_view host = peer.hostName;
        checkedName_ = WideFromUtf8(host);
        // SNI is for names only; a certificate for an address is checked against it all the same.
        if (const std::optional<std::uint32_t> v4 = LiteralAddress(host)) {
            // Kept as raw bytes, because HasAddress compares them with the raw bytes in the
            // certificate. targetName_ stays empty on both address branches, and Call then passes
            // no name.
            address_.assign(reinterpret_cast<const char*>(&*v4), sizeof *v4);
        } else if (const std::optional<IpAddress::IPv6Bytes> v6 = LiteralIPv6Address(host)) {
            address_.assign(reinterpret_cast<const char*>(v6->data()), v6->size());
        } else {
            targetName_ = checkedName_;
        }
    }

    ~SchannelSession() override {
        // Until a first call has succeeded, context_ holds no handle that could be deleted.
        if (haveContext_) api_.sspi->DeleteSecurityContext(&context_);
    }

    // The first call only produces the client's hello; anything passed in with it waits in
    // pending_. Later calls feed pending_ to Schannel until it is used up, ends in a partial
    // message, or the handshake finishes or fails. `outgoing` may hold bytes to send whatever the
    // step returned, an alert on failure among them.
    Step Handshake(std::string_view incoming, std::string& outgoing) override {
        pending_.append(incoming);
        if (!haveContext_) return Initialize(nullptr, outgoing) ? Step::WantInput : Step::Failed;
        bool retriedWithoutClientCertificate = false;
        while (!pending_.empty()) {
            // The second buffer is handed over empty so that Schannel can mark it SECBUFFER_EXTRA
            // when it leaves bytes untaken. Both are built anew each round, as pending_ changes
            // and Schannel rewrites the buffer types.
            SecBuffer in[2] = {{static_cast<ULONG>(pending_.size()), SECBUFFER_TOKEN, pending_.data()},
                               {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
            const SECURITY_STATUS status = Call(&inDesc, outgoing);
            // Nothing was taken, so pending_ stays whole and the next bytes are appended to it.
            if (status == SEC_E_INCOMPLETE_MESSAGE) return Step::WantInput;
            if (status == SEC_I_INCOMPLETE_CREDENTIALS && !retriedWithoutClientCertificate) {
                // The server asked for a client certificate; the handshake goes on without one.
                retriedWithoutClientCertificate = true;
                // The same input is given again, with pending_ unchanged. The flag allows this
                // once per Handshake call; a second such answer falls through to the failure
                // below.
                continue;
            }
            if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
                // When the received bytes are an alert in plain text, the failure also carries the
                // server's alert number, which tells more than the status alone.
                if (const std::optional<std::uint8_t> alert = schannel::PlaintextAlert(pending_)) {
                    failure_ = FailureOf(TlsFailure::Kind::AlertReceived, schannel::StatusText(status));
                    failure_.alert = *alert;
                } else {
                    failure_ = StatusFailure(TlsFailure::Kind::HandshakeFailed, status);
                }
                return Step::Failed;
            }
            // Must run before Finish as well: application data that came with the last handshake
            // message has to be at the front of pending_ when Decrypt starts.
            KeepExtra(in[1]);
            if (status == SEC_E_OK) return Finish() ? Step::Done : Step::Failed;
        }
        // All input is used up and the server has more to say. An empty `incoming` with nothing
        // pending ends here too.
        return Step::WantInput;
    }

    // The bytes are copied, because they belong to the certificate context that is released on
    // return. The result is empty before the handshake has a context or when Schannel has no
    // certificate to give.
    std::string PeerCertificate() const override {
        const CertificateContext certificate = RemoteCertificate();
        if (!certificate) return {};
        return std::string(reinterpret_cast<const char*>(certificate->pbCertEncoded), certificate->cbCertEncoded);
    }

    // Builds a chain, has the SSL policy judge it and gives nullopt when nothing is wrong. The
    // verdict is status.dwError, which the two adjustments below may change before it is
    // translated into a problem.
    std::optional<TlsFailure> CheckChain() override {
        const CertificateContext certificate = RemoteCertificate();
        if (!certificate) return NotTrusted(CertificateProblem::NoCertificate, {});
        // A writable array, since the usage list takes pointers to non-const characters. The chain
        // is asked to be good for server authentication.
        char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
        char* usages[] = {serverAuth};
        CERT_CHAIN_PARA chainPara{};
        chainPara.cbSize = sizeof chainPara;
        chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
        chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
        chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
        // The intermediates the server sent are in the certificate's own store.
        const CERT_CHAIN_CONTEXT* built = nullptr;
        // The null engine and null time stand for the default chain engine and the current time.
        // Success means only that a chain was built; its faults are recorded in TrustStatus and
        // judged by the policy.
        if (!api_.CertGetCertificateChain(nullptr, certificate.Get(), nullptr, certificate->hCertStore, &chainPara, 0,
                                          nullptr, &built)) {
            return NotTrusted(CertificateProblem::Other, "the chain was not built: " + SystemMessage(::GetLastError()));
        }
        const CertificateChain chain(built, api_.CertFreeCertificateChain);
        CERT_CHAIN_POLICY_STATUS status{};
        status.cbSize = sizeof status;
        // `checked` tells whether the policy could be applied at all, and status.dwError what it
        // found, so neither is enough alone.
        bool checked = VerifyPolicy(chain.Get(), 0, status);
        if (checked && status.dwError == 0 && (chain->TrustStatus.dwErrorStatus & CERT_TRUST_IS_PARTIAL_CHAIN) != 0) {
            // Wine's policy passes a chain that ends short of a root; Windows says CERT_E_CHAINING.
            status.dwError = static_cast<DWORD>(CERT_E_CHAINING);
        }
        // HasAddress comes last because it has to decode an extension, and it is asked only when
        // the name was the complaint. Without a matching address CERT_E_CN_NO_MATCH stands.
        if (checked && static_cast<HRESULT>(status.dwError) == CERT_E_CN_NO_MATCH && !address_.empty() &&
            HasAddress(certificate.Get())) {
            // Wine's policy matches DNS names only; Windows matches an address too
            // and never gets here. The other checks still apply.
            checked = VerifyPolicy(chain.Get(), kIgnoreCertificateName, status);
        }
        if (!checked) {
            return NotTrusted(CertificateProblem::Other, "the chain was not checked: " + SystemMessage(::GetLastError()));
        }
        if (status.dwError == 0) return std::nullopt;
        const CERT_SIMPLE_CHAIN* simple = chain->cChain > 0 ? chain->rgpChain[0] : nullptr;
        // ProblemOf gets this and notYetValid beside the code, because a code can cover two cases:
        // CERT_E_EXPIRED is given both for a certificate past its end and for one whose time has
        // not come.
        const bool singleSelfSigned = simple != nullptr && simple->cElement == 1 &&
                                      (simple->rgpElement[0]->TrustStatus.dwInfoStatus & CERT_TRUST_IS_SELF_SIGNED) != 0;
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        // A positive result means NotBefore lies later than now.
        const bool notYetValid = ::CompareFileTime(&certificate->pCertInfo->NotBefore, &now) > 0;
        const auto error = static_cast<std::int32_t>(status.dwError);
        return NotTrusted(schannel::ProblemOf(error, singleSelfSigned, notYetValid), schannel::StatusText(error));
    }

    bool Resumed() const override { return resumed_; }

    // Opens every whole record in pending_ and appends its text to `plain`. `outgoing` can gain
    // bytes as well, when a message after the handshake needs an answer, so it has to be sent
    // after reading too. On Failed, `plain` may already hold the text of earlier records.
    ReadStep Decrypt(std::string_view incoming, std::string& plain, std::string& outgoing) override {
        pending_.append(incoming);
        bool added = false;
        while (!closed_) {
            // Wine reads the record's header without checking it is there; Windows asks for more.
            const std::optional<std::size_t> length = schannel::RecordLength(pending_);
            // A partial record waits for the next call. The length counts the record's header too,
            // so it compares directly with pending_.size().
            if (!length || *length > pending_.size()) break;
            // Noted before DecryptMessage, which works in place and may overwrite the record. 21
            // is TLS's record type for alerts; TLS 1.3 seals its alerts as application data, which
            // is why a length of at most 24 bytes serves as the second sign below.
            const bool alertRecord = static_cast<unsigned char>(pending_[0]) == 21;
            // DecryptMessage wants four buffers: it relabels them as header, data, trailer and
            // extra, and points them into pending_ instead of copying.
            SecBuffer buffers[4] = {{static_cast<ULONG>(pending_.size()), SECBUFFER_DATA, pending_.data()},
                                    {0, SECBUFFER_EMPTY, nullptr},
                                    {0, SECBUFFER_EMPTY, nullptr},
                                    {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
            const SECURITY_STATUS status = api_.sspi->DecryptMessage(&context_, &desc, 0, nullptr);
            if (status == SEC_E_INCOMPLETE_MESSAGE) break;
            if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE && status != SEC_I_CONTEXT_EXPIRED) {
                failure_ = StatusFailure(TlsFailure::Kind::StreamBroken, status);
                return ReadStep::Failed;
            }
            std::size_t decrypted = 0;
            // Gathered in a string of its own, because the extra buffer points into pending_,
            // which is replaced only after the loop.
            std::string extra;
            for (const SecBuffer& buffer : buffers) {
                if (buffer.BufferType == SECBUFFER_DATA && buffer.pvBuffer != nullptr) {
                    plain.append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
                    decrypted += buffer.cbBuffer;
                } else if (buffer.BufferType == SECBUFFER_EXTRA && buffer.pvBuffer != nullptr) {
                    extra.assign(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
                }
            }
            added = added || decrypted > 0;
            pending_ = std::move(extra);
            if (status == SEC_I_CONTEXT_EXPIRED) {
                closed_ = true;
            } else if (status == SEC_I_RENEGOTIATE) {
                // A message after the handshake (TLS 1.3's session ticket or key update): the
                // context takes it through InitializeSecurityContext, with what follows it.
                if (!Renegotiate(outgoing)) return ReadStep::Failed;
            } else if (decrypted == 0 && (alertRecord || *length <= kSealedAlertLength)) {
                // Wine reports the server's close_notify as an empty record, not SEC_I_CONTEXT_EXPIRED.
                closed_ = true;
            }
        }
        // Data goes before the end of the stream: when text and the close alert arrive together,
        // this call returns Data, and the next one finds closed_ set and returns Closed.
        if (added) return ReadStep::Data;
        return closed_ ? ReadStep::Closed : ReadStep::WantInput;
    }

    // Seals the text in as many records as it needs: with a maximum of 16384, 20000 bytes go out
    // as one record of 16384 and one of 3616. Empty text sends nothing. On failure the records
    // sealed before stay in `outgoing`.
    bool Encrypt(std::string_view plain, std::string& outgoing) override {
        while (!plain.empty()) {
            const std::size_t piece = std::min<std::size_t>(plain.size(), sizes_.cbMaximumMessage);
            std::string record(sizes_.cbHeader + piece + sizes_.cbTrailer, '\0');
            std::memcpy(record.data() + sizes_.cbHeader, plain.data(), piece);
            // EncryptMessage works in place, so header, text and trailer lie next to each other in
            // one string, with room left at both ends.
            SecBuffer buffers[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                                    {static_cast<ULONG>(piece), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
                                    {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER,
                                     record.data() + sizes_.cbHeader + piece},
                                    {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
            const SECURITY_STATUS status = api_.sspi->EncryptMessage(&context_, 0, &desc, 0);
            if (status != SEC_E_OK) {
                failure_ = StatusFailure(TlsFailure::Kind::StreamBroken, status);
                return false;
            }
            // The lengths are read back from the buffers, since the trailer may turn out shorter
            // than cbTrailer; the whole string could then carry unused bytes at its end.
            outgoing.append(record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
            plain.remove_prefix(piece);
        }
        return true;
    }

    // Tells Schannel of the shutdown, then a call without input writes the close alert to
    // `outgoing`, which the caller still has to send. The last status is ignored, as the session
    // ends either way.
    void Close(std::string& outgoing) override {
        if (!haveContext_) return;
        DWORD shutdown = SCHANNEL_SHUTDOWN;
        SecBuffer token{sizeof shutdown, SECBUFFER_TOKEN, &shutdown};
        SecBufferDesc desc{SECBUFFER_VERSION, 1, &token};
        // Wine 8 has no ApplyControlToken for Schannel: its connections end without the close alert.
        if (api_.sspi->ApplyControlToken(&context_, &desc) != SEC_E_OK) return;
        (void)Call(nullptr, outgoing);
    }

    const TlsFailure& Failure() const override { return failure_; }

    // The first call, without a context: the client's hello.
    bool Initialize(SecBufferDesc* input, std::string& outgoing) {
        const SECURITY_STATUS status = Call(input, outgoing);
        // A hello needs an answer, so asking to continue is the one good status here; even
        // SEC_E_OK counts as failure.
        if (status != SEC_I_CONTINUE_NEEDED) {
            failure_ = StatusFailure(TlsFailure::Kind::HandshakeFailed, status);
            return false;
        }
        return true;
    }

private:
    // TLS 1.3's sealed alert: two bytes, the inner content type and a 16-byte tag.
    static constexpr std::size_t kSealedAlertLength = 5 + 2 + 1 + 16;

    static std::optional<TlsFailure> NotTrusted(CertificateProblem problem, std::string detail) {
        TlsFailure failure = FailureOf(TlsFailure::Kind::CertificateNotTrusted, std::move(detail));
        failure.problem = problem;
        return failure;
    }

    // Runs Windows' SSL policy over the chain. `ignored` names checks to leave out, 0 for none;
    // the return value says whether the policy ran, and the verdict is in `status`.
    bool VerifyPolicy(const CERT_CHAIN_CONTEXT* chain, DWORD ignored, CERT_CHAIN_POLICY_STATUS& status) {
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
        ssl.cbSize = sizeof ssl;
        ssl.dwAuthType = AUTHTYPE_SERVER;
        ssl.fdwChecks = ignored;
        // For an address this is its text, as the peer gave it. The field takes a non-const
        // pointer, which keeps this method from being const.
        ssl.pwszServerName = checkedName_.data();
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof policy;
        policy.pvExtraPolicyPara = &ssl;
        return api_.CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) != FALSE;
    }

    // Whether the certificate's subjectAltName lists the host's address.
    bool HasAddress(const CERT_CONTEXT* certificate) const {
        const CERT_INFO* info = certificate->pCertInfo;
        const CERT_EXTENSION* extension =
            api_.CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
        if (extension == nullptr) return false;
        CERT_ALT_NAME_INFO* names = nullptr;
        DWORD size = 0;
        // The decoder allocates one block for the list and all its entries, so the comparison has
        // to be done before LocalFree.
        if (!api_.CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                                      extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
            return false;
        }
        bool found = false;
        for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
            const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
            // Views compare length as well as bytes, so a four-byte entry cannot match the sixteen
            // bytes of an IPv6 host.
            found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS &&
                    std::string_view(reinterpret_cast<const char*>(entry.IPAddress.pbData), entry.IPAddress.cbData) ==
                        address_;
        }
        ::LocalFree(names);
        return found;
    }

    // One InitializeSecurityContextW; what it gives to send goes to `outgoing`.
    SECURITY_STATUS Call(SecBufferDesc* input, std::string& outgoing) {
        // Both start null and are filled by Schannel. They are emptied into `outgoing` whatever
        // the status, so an alert made by a failing call still reaches the server.
        SecBuffer out[2] = {{0, SECBUFFER_TOKEN, nullptr}, {0, SECBUFFER_ALERT, nullptr}};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 2, out};
        ULONG attributes = 0;
        wchar_t* target = targetName_.empty() ? nullptr : targetName_.data();
        // The first call passes no context and receives a new one in context_; later calls pass it
        // in and have it updated.
        const SECURITY_STATUS status = api_.sspi->InitializeSecurityContextW(
            credentials_, haveContext_ ? &context_ : nullptr, target, kContextRequest, 0, 0, input, 0, &context_,
            &outDesc, &attributes, nullptr);
        // Other answers to the first call leave no context behind, so the destructor and Close
        // then have nothing to do.
        if (!haveContext_ && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) haveContext_ = true;
        for (SecBuffer& buffer : out) {
            if (buffer.pvBuffer == nullptr) continue;
            outgoing.append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
            api_.sspi->FreeContextBuffer(buffer.pvBuffer);
        }
        return status;
    }

    // Keeps the bytes past what the call took, which SECBUFFER_EXTRA counts from the end.
    void KeepExtra(const SecBuffer& extra) {
        // With 300 bytes pending and 40 of them extra, the first 260 are dropped. Without an extra
        // buffer everything was taken and pending_ is emptied.
        if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer <= pending_.size()) {
            pending_.erase(0, pending_.size() - extra.cbBuffer);
        } else {
            pending_.clear();
        }
    }

    // By now pending_ holds what DecryptMessage handed back as extra, and that goes to the context
    // as input. What is left after it stays for Decrypt's next round, and any reply goes to
    // `outgoing`.
    bool Renegotiate(std::string& outgoing) {
        SecBuffer in[2] = {{static_cast<ULONG>(pending_.size()), SECBUFFER_TOKEN, pending_.data()},
                           {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
        const SECURITY_STATUS status = Call(&inDesc, outgoing);
        if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
            failure_ = StatusFailure(TlsFailure::Kind::StreamBroken, status);
            return false;
        }
        KeepExtra(in[1]);
        return true;
    }

    bool Finish() {
        const SECURITY_STATUS status =
            api_.sspi->QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_);
        // A maximum of zero is refused here because Encrypt would cut pieces of zero bytes and
        // never come to an end.
        if (status != SEC_E_OK || sizes_.cbMaximumMessage == 0) {
            failure_ = StatusFailure(TlsFailure::Kind::HandshakeFailed, status);
            return false;
        }
        // Schannel keeps sessions per credentials and target name. Wine does not
        // answer this (its sessions are never resumed), which reads as not resumed.
        SecPkgContext_SessionInfo session{};
        resumed_ = api_.sspi->QueryContextAttributesW(&context_, SECPKG_ATTR_SESSION_INFO, &session) == SEC_E_OK &&
                   (session.dwFlags & SSL_SESSION_RECONNECT) != 0;
        return true;
    }

    // The query hands out a reference of its own, which the returned CertificateContext gets
    // together with the function that frees it. The cast is there because the query takes a
    // non-const handle.
    CertificateContext RemoteCertificate() const {
        const CERT_CONTEXT* certificate = nullptr;
        if (!haveContext_ ||
            api_.sspi->QueryContextAttributesW(const_cast<CtxtHandle*>(&context_), SECPKG_ATTR_REMOTE_CERT_CONTEXT,
                                               &certificate) != SEC_E_OK) {
            certificate = nullptr;
        }
        return CertificateContext(certificate, api_.CertFreeCertificateContext);
    }

    // Refers to the client's own table, just as credentials_ points at the client's handle; the
    // session frees neither.
    const Api& api_;
    CredHandle* credentials_;
    CtxtHandle context_{};
    // Set by Call on its first success and not cleared again.
    bool haveContext_ = false;
    std::wstring targetName_;   // SNI: empty for an address
    std::wstring checkedName_;  // what the certificate must be for
    std::string address_;       // the host's address bytes, network order, when it is one
    std::string pending_;       // received, from a record's start, not taken yet
    // All zero until Finish has filled it.
    SecPkgContext_StreamSizes sizes_{};
    bool resumed_ = false;
    // The server has ended its side; Decrypt opens no further records once this is set.
    bool closed_ = false;
    TlsFailure failure_;
};

// Holds one credentials handle for all its sessions, which gives a later connection to the same
// host the chance to resume. The handle is acquired with the first session, so a missing library
// is reported through that call's TlsFailure.
class SchannelClient final : public TlsClient {
public:
    ~SchannelClient() override {
        // haveCredentials_ is set only after api_ has been filled, so the table can be used here.
        if (haveCredentials_) api_.sspi->FreeCredentialsHandle(&credentials_);
    }

    std::unique_ptr<TlsSession> NewSession(const TlsPeer& peer, TlsFailure& failure) override {
        // A failed attempt leaves haveCredentials_ false, and the next call tries from the start.
        if (!haveCredentials_ && !AcquireCredentials(failure)) return nullptr;
        return std::make_unique<SchannelSession>(api_, &credentials_, peer);
    }

private:
    bool AcquireCredentials(TlsFailure& failure) {
        std::string error;
        const std::optional<Api> api = LoadApi(error);
        if (!api) {
            failure = FailureOf(TlsFailure::Kind::LibraryUnavailable, error);
            return false;
        }
        // A copy, so this client's table does not change when SetTlsLibraries clears the shared
        // one.
        api_ = *api;
        // TLS 1.3 where the system has it: systems that know TLS 1.3 take it
        // only through SCH_CREDENTIALS, older ones only SCHANNEL_CRED, and a
        // system that refuses the TLS 1.3 flag there is asked for TLS 1.2 alone.
        SECURITY_STATUS status = AcquireTls12And13();
        if (status == SEC_E_OK) {
            haveCredentials_ = true;
            return true;
        }
        // Runs only when SCH_CREDENTIALS was refused: first with both versions, then with TLS 1.2
        // alone. `status` keeps the latest answer, so the failure reported is that of the last
        // attempt.
        for (const DWORD protocols : {DWORD{SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT}, DWORD{SP_PROT_TLS1_2_CLIENT}}) {
            SCHANNEL_CRED settings{};
            settings.dwVersion = SCHANNEL_CRED_VERSION;
            settings.grbitEnabledProtocols = protocols;
            // The certificate is checked by CheckChain (or against the pin), not by Schannel.
            settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
            TimeStamp expiry{};
            // A writable copy of the name, since the function takes a non-const string.
            wchar_t package[] = UNISP_NAME_W;
            status = api_.sspi->AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &settings,
                                                          nullptr, nullptr, &credentials_, &expiry);
            if (status == SEC_E_OK) {
                haveCredentials_ = true;
                return true;
            }
        }
        failure = StatusFailure(TlsFailure::Kind::LibraryUnavailable, status);
        return false;
    }

    SECURITY_STATUS AcquireTls12And13() {
        // What is below TLS 1.2 is disabled; the system enables what it has above.
        TLS_PARAMETERS parameters{};
        // SCH_CREDENTIALS lists what to switch off, where SCHANNEL_CRED lists what to switch on.
        parameters.grbitDisabledProtocols = SP_PROT_PCT1_CLIENT | SP_PROT_SSL2_CLIENT | SP_PROT_SSL3_CLIENT |
                                            SP_PROT_TLS1_0_CLIENT | SP_PROT_TLS1_1_CLIENT;
        SCH_CREDENTIALS settings{};
        settings.dwVersion = SCH_CREDENTIALS_VERSION;
        // SCH_CRED_NO_DEFAULT_CREDS keeps Schannel from picking a client certificate of the user's
        // on its own.
        settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
        settings.cTlsParameters = 1;
        settings.pTlsParameters = &parameters;
        TimeStamp expiry{};
        wchar_t package[] = UNISP_NAME_W;
        return api_.sspi->AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &settings, nullptr,
                                                    nullptr, &credentials_, &expiry);
    }

    // Sessions refer to this table and to credentials_ by address, so both must stay where they
    // are while a session lives.
    Api api_;
    CredHandle credentials_{};
    bool haveCredentials_ = false;
};

}  // namespace

// Loads nothing yet; trouble with the libraries shows at the first NewSession.
std::unique_ptr<TlsClient> MakeSystemTlsClient() { return std::make_unique<SchannelClient>(); }

// Hashes the bytes as they stand, without parsing them as a certificate. Unlike the client, which
// reports through TlsFailure, this throws when the libraries or the hash fail.
Sha256Digest CertificateSha256(std::string_view der) {
    std::string error;
    const std::optional<Api> api = LoadApi(error);
    if (!api) throw std::runtime_error(error);
    // The function takes a 32-bit length; a longer input would be cut short by the cast below.
    if (der.size() > MAXDWORD) throw std::length_error("certificate too long");
    Sha256Digest digest{};
    // Goes in as the room in `digest` and comes back as the bytes written; any other count than
    // the full digest is an error.
    DWORD size = digest.size();
    if (!api->CryptHashCertificate2(BCRYPT_SHA256_ALGORITHM, 0, nullptr, reinterpret_cast<const BYTE*>(der.data()),
                                    static_cast<DWORD>(der.size()), digest.data(), &size) ||
        size != digest.size()) {
        throw std::runtime_error("SHA-256: " + SystemMessage(::GetLastError()));
    }
    return digest;
}

namespace {

std::string Utf8FromWide(std::wstring_view text) {
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    // The first call only measures and the second writes. As the length is given explicitly, no
    // terminating zero is counted or written.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (size <= 0) return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                          nullptr);
    return utf8;
}

// The names most specific first ("CN=..., O=..."), as the system prints them.
std::string NameText(const Api& api, CERT_NAME_BLOB* name) {
    constexpr DWORD kStyle = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
    const DWORD size = api.CertNameToStrW(X509_ASN_ENCODING, name, kStyle, nullptr, 0);
    // The size includes the terminating zero, so 1 means an empty name.
    if (size <= 1) return {};
    std::wstring text(size, L'\0');
    const DWORD written = api.CertNameToStrW(X509_ASN_ENCODING, name, kStyle, text.data(), size);
    // Drops the terminating zero: for "CN=a" five characters are written and four are kept.
    text.resize(written > 0 ? written - 1 : 0);
    return Utf8FromWide(text);
}

// A FILETIME from a certificate is in UTC and no time zone is applied, so the suffix is fixed. A
// value the system cannot convert throws.
std::string TimeText(const FILETIME& time) {
    SYSTEMTIME parts{};
    if (!::FileTimeToSystemTime(&time, &parts)) throw std::runtime_error("certificate date");
    // A four-digit year makes 23 characters and a terminating zero, which fits.
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u UTC", unsigned{parts.wYear},
                  unsigned{parts.wMonth}, unsigned{parts.wDay}, unsigned{parts.wHour}, unsigned{parts.wMinute},
                  unsigned{parts.wSecond});
    return text;
}

}  // namespace

// Parses the certificate and copies its names and dates into strings. It throws when the libraries
// cannot be loaded, the bytes do not parse or a date cannot be converted; a name that cannot be
// printed is left empty.
CertificateDescription DescribeCertificate(std::string_view der) {
    std::string error;
    const std::optional<Api> api = LoadApi(error);
    if (!api) throw std::runtime_error(error);
    if (der.size() > MAXDWORD) throw std::length_error("certificate too long");
    const CertificateContext certificate(
        api->CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                          reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size())),
        api->CertFreeCertificateContext);
    if (!certificate) throw std::runtime_error("not a certificate");
    // Points into the certificate context, so the strings are made while `certificate` still holds
    // it.
    CERT_INFO* info = certificate->pCertInfo;
    return CertificateDescription{
        .subject = NameText(*api, &info->Subject),
        .issuer = NameText(*api, &info->Issuer),
        .notBefore = TimeText(info->NotBefore),
        .notAfter = TimeText(info->NotAfter),
    };
}

}  // namespace tovrin::platform

namespace tovrin::platform::ForTesting {

// Null brings back the system's own name. Only the pointers are stored, so the strings must live
// for as long as a load may still read them.
void SetTlsLibraries(const wchar_t* secur32, const wchar_t* crypt32) {
    const std::lock_guard lock(gMutex);
    gSecur32 = secur32 != nullptr ? secur32 : kSecur32;
    gCrypt32 = crypt32 != nullptr ? crypt32 : kCrypt32;
    // The next client loads anew; clients made before keep what they loaded.
    gApi.reset();
}

}  // namespace tovrin::platform::ForTesting
