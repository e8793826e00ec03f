// The rules of an https service that need no network: the address page's URL,
// the pin as the settings hold it, the hash it is compared with, and the
// words each TLS failure is shown with.
#include <gtest/gtest.h>

#include <string>

#include "app/AddressPage.h"
#include "app/CertificatePin.h"
#include "net/TlsFailureText.h"
#include "base/Exception.h"
#include "net/transport/TlsEngine.h"

namespace tovrin::app {
namespace {

// Pins what an https address service depends on before and after a connection: the URL built from
// the configured host, the certificate hash, the pin text it is compared with, and the message for
// a failed handshake. The hash function and the pin parser yield the same digest type, and this
// helper writes it as lower-case hex, high half of the byte first, so both can be compared with
// readable text. The failure messages are built from hand-made failure values, so no connection is
// opened. The tests keep no common state.
std::string Hex(const platform::Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

TEST(SecureServiceRulesTest, AddressPageUrlOfPlainAndHttpsServices) {
    // A host without a scheme is asked over plain http, and a port is carried through unchanged.
    EXPECT_EQ(AddressPageUrl("ip.example.net"), "http://ip.example.net/ip.php3");
    EXPECT_EQ(AddressPageUrl("ip.example.net:8080"), "http://ip.example.net:8080/ip.php3");
    EXPECT_EQ(AddressPageUrl("https://ip.example.net"), "https://ip.example.net/ip.php3");
    EXPECT_EQ(AddressPageUrl("HTTPS://ip.example.net:8443"), "https://ip.example.net:8443/ip.php3");
    EXPECT_TRUE(IsSecureService("Https://h"));
    EXPECT_FALSE(IsSecureService("http://h"));
    // A host name that merely begins with "https" is not secure: the "://" has to follow.
    EXPECT_FALSE(IsSecureService("https.example.net"));
}

// FIPS 180-2's examples, and lengths either side of the padding's block edge.
TEST(SecureServiceRulesTest, Sha256OfKnownTexts) {
    // Padding adds one byte and an 8-byte length. 55 bytes therefore fill one 64-byte block
    // exactly (55 + 1 + 8), the 56-byte text spills into a second, and 64 bytes need a second
    // block of padding alone. The million bytes are 15625 whole blocks, which also exercises a
    // long run of them.
    const struct {
        std::string text;
        const char* hash;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        // The length identifies the row; tracing the text itself would print a million characters
        // on a failure.
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(Hex(platform::CertificateSha256(c.text)), c.hash);
    }
}

TEST(SecureServiceRulesTest, PinIsReadAsHexWithOrWithoutColons) {
    const std::string plain = "f409c46faaef5d58e12999c173d7ecb8d5d420a874732bb5d8d2e0bf8729c3d3";
    std::string colons;
    // A colon goes before each pair except the first, giving "f4:09:c4" and so on: 64 digits and
    // 31 colons.
    for (std::size_t i = 0; i < plain.size(); i += 2) colons += (i ? ":" : "") + plain.substr(i, 2);
    std::string upper = colons;
    // The inner cast matters because toupper is undefined for negative values other than EOF,
    // which a plain char can hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // All four spellings have to give the same digest: letter case does not count, and blanks or
    // tabs around the hash are dropped.
    for (const std::string& text : {plain, colons, upper, "  " + plain + "\t"}) {
        SCOPED_TRACE(text);
        const auto pin = ParseCertificatePin(text, kServiceCertSha256Value);
        // An assertion rather than an expectation, since the next line dereferences the optional.
        ASSERT_TRUE(pin);
        EXPECT_EQ(Hex(*pin), plain);
    }
    // An empty or blank setting means that no pin is set, which is a valid answer and not an
    // error. Text that is present but malformed throws instead, as the rows below show, so a
    // mistyped pin is not taken for a missing one.
    EXPECT_FALSE(ParseCertificatePin("", kServiceCertSha256Value));
    EXPECT_FALSE(ParseCertificatePin("   ", kServiceCertSha256Value));

    const std::string bad[] = {
        plain.substr(2),                       // a byte short
        plain + "00",                          // a byte long
        "g" + plain.substr(1),                 // not a digit
        colons.substr(0, 5) + colons.substr(6),  // one colon missing
        plain.substr(0, 2) + ":" + plain.substr(2, 60),  // colons only in part
        "sha256:" + plain,
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        try {
            (void)ParseCertificatePin(text, kServiceCert6Sha256Value);
            // Reached when the parser returns at all, even with an empty optional; without this
            // line a bad text that was accepted would pass unnoticed.
            ADD_FAILURE() << "read as a pin";
        } catch (const EConvertError& e) {
            // The message names the setting passed as the second argument, here the IPv6 one, so
            // the user learns which of the two pins to correct. The text that was rejected is not
            // repeated in it.
            EXPECT_EQ(e.Message(),
                      "ServiceCert6Sha256 is not a SHA-256 hash: it must be 64 hexadecimal digits, with or without colons");
        }
    }
}

TEST(SecureServiceRulesTest, EachTlsFailureHasWordsOfItsOwn) {
    using platform::CertificateProblem;
    using Kind = platform::TlsFailure::Kind;
    // Fills in what a row leaves out: problem Other, alert 0 and no detail. A row then states just
    // the fields that its message is made from.
    const auto failure = [](Kind kind, CertificateProblem problem = CertificateProblem::Other, std::uint8_t alert = 0,
                            std::string detail = {}) { return platform::TlsFailure{kind, problem, alert, detail, {}}; };
    // A known alert number is followed by its name in brackets, and an unknown one such as 200
    // stands alone. A detail that already ends in a full stop does not get a second one, and an
    // empty detail of a failed handshake is replaced by "the handshake failed". Control characters
    // turn into blanks one for one, so "\r\n" leaves two.
    const struct {
        platform::TlsFailure failure;
        const char* text;
    } cases[] = {
        {failure(Kind::CertificateNotTrusted, CertificateProblem::Expired),
         "The address service's certificate is not trusted: it has expired."},
        {failure(Kind::CertificateNotTrusted, CertificateProblem::NotYetValid),
         "The address service's certificate is not trusted: it is not valid yet."},
        {failure(Kind::CertificateNotTrusted, CertificateProblem::WrongName),
         "The address service's certificate is not trusted: it was not issued for ip.example.net."},
        {failure(Kind::CertificateNotTrusted, CertificateProblem::SelfSigned),
         "The address service's certificate is not trusted: it is self-signed."},
        {failure(Kind::CertificateNotTrusted, CertificateProblem::UntrustedIssuer),
         "The address service's certificate is not trusted: it was not issued by an authority this computer trusts."},
        {failure(Kind::CertificateNotTrusted, CertificateProblem::PinMismatch),
         "The address service's certificate is not trusted: its SHA-256 hash is not the pinned one."},
        {failure(Kind::CertificateNotTrusted, CertificateProblem::NoCertificate),
         "The address service's certificate is not trusted: the service sent none."},
        // The library's words go on one line of printable ASCII.
        {failure(Kind::CertificateNotTrusted, CertificateProblem::Other, 0, "path length\r\nexceeded\x1b[1m."),
         "The address service's certificate is not trusted: path length  exceeded [1m."},
        {failure(Kind::AlertReceived, CertificateProblem::Other, 40),
         "The address service refused the secure connection with TLS alert 40 (handshake_failure)."},
        {failure(Kind::AlertReceived, CertificateProblem::Other, 116),
         "The address service refused the secure connection with TLS alert 116 (certificate_required)."},
        {failure(Kind::AlertReceived, CertificateProblem::Other, 200),
         "The address service refused the secure connection with TLS alert 200."},
        {failure(Kind::HandshakeFailed, CertificateProblem::Other, 0, "wrong version number"),
         "The secure connection to the address service could not be set up: wrong version number."},
        {failure(Kind::HandshakeFailed),
         "The secure connection to the address service could not be set up: the handshake failed."},
        {failure(Kind::HandshakeTimedOut), "The address service did not complete the secure connection in time."},
        {failure(Kind::ClosedDuringHandshake),
         "The address service closed the connection before the secure connection was set up."},
        {failure(Kind::StreamBroken, CertificateProblem::Other, 0, "bad record mac"),
         "The secure connection to the address service broke: bad record mac."},
        {failure(Kind::LibraryUnavailable, CertificateProblem::Other, 0, "SECUR32.DLL: The specified module could not be found."),
         "The system's TLS library could not be loaded: SECUR32.DLL: The specified module could not be found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The host is passed for every row, but among these messages just the one for a wrong name
        // quotes it.
        EXPECT_EQ(net::TlsFailureMessage(c.failure, "ip.example.net"), c.text);
    }
}

}  // namespace
}  // namespace tovrin::app
