/*
 * Decodes the hash that pins a certificate from hex text into its bytes: blanks are cut, the third
 * character settles whether colons are used, and the length is checked before any digit is read.
 */
#include "app/CertificatePin.h"

#include <string>

#include "base/Exception.h"
#include "base/HexDigit.h"

namespace tovrin::app {

std::optional<platform::Sha256Digest> ParseCertificatePin(std::string_view text, std::string_view valueName) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;

    const auto fail = [&]() -> std::optional<platform::Sha256Digest> {
        throw EConvertError(std::string(valueName) +
                            " is not a SHA-256 hash: it must be 64 hexadecimal digits, with or without colons");
    };
    // Either every byte is followed by a colon but the last, or none is.
    const bool colons = text.size() > 2 && text[2] == ':';
    const std::size_t step = colons ? 3 : 2;
    platform::Sha256Digest digest{};
    // For 32 bytes that is 64 characters, or 32 * 3 - 1 = 95 with colons; the exact length keeps
    // the indexes below inside the text.
    if (text.size() != digest.size() * step - (colons ? 1 : 0)) return fail();
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const std::size_t at = i * step;
        const int high = HexDigitValue(text[at]);
        const int low = HexDigitValue(text[at + 1]);
        if (high < 0 || low < 0) return fail();
        // The last byte has no colon after it: there at + 2 would be 95, the end.
        if (colons && i + 1 < digest.size() && text[at + 2] != ':') return fail();
        digest[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return digest;
}

}  // namespace tovrin::app
