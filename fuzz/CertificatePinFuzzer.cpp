// Feeds arbitrary pin values to ParseCertificatePin (app/CertificatePin.h),
// as a hand-edited settings file may hold them. A value either pins nothing
// (only when it is blank), pins the hash its hexadecimal digits spell, or
// fails with EConvertError; a reference reader, written apart from the
// parser, says which, and the hash read is printed back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/CertificatePin.h"
#include "base/Exception.h"

namespace {

using tovrin::platform::Sha256Digest;

constexpr const char* kValueName = "ServiceCertSha256";

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "certificate_pin_fuzzer: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What the value should give: nothing for a blank one, else the hash of 32
// pairs of digits, all parted by colons or none; any other value is refused.
struct Expected {
    bool refused = false;
    std::optional<Sha256Digest> pin;
};

Expected Reference(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return {};
    // 64 digits, or 32 pairs of them with a colon between each two.
    const bool colons = text.find(':') != std::string_view::npos;
    if (text.size() != (colons ? 95u : 64u)) return {true, {}};
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (colons && i % 3 == 2) {
            if (text[i] != ':') return {true, {}};
        } else if (DigitValue(text[i]) < 0) {
            return {true, {}};
        } else {
            digits += text[i];
        }
    }
    Sha256Digest digest{};
    for (std::size_t i = 0; i < 32; ++i) {
        digest[i] = static_cast<std::uint8_t>(DigitValue(digits[2 * i]) * 16 + DigitValue(digits[2 * i + 1]));
    }
    return {false, digest};
}

std::string Printed(const Sha256Digest& digest, bool colons) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        if (colons && i > 0) text += ':';
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0xF];
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Expected expected = Reference(text);
    std::optional<Sha256Digest> pin;
    bool refused = false;
    try {
        pin = tovrin::app::ParseCertificatePin(text, kValueName);
    } catch (const tovrin::EConvertError& e) {
        refused = true;
        Check(e.Message().rfind(std::string(kValueName) + " is not a SHA-256 hash", 0) == 0,
              "a refusal does not name the value");
    }
    Check(refused == expected.refused, "the parser and the reference disagree on whether the value is a hash");
    Check(pin == expected.pin, "the parser and the reference read another hash");
    if (pin) {
        for (const bool colons : {false, true}) {
            Check(tovrin::app::ParseCertificatePin(Printed(*pin, colons), kValueName) == pin,
                  "a hash printed back does not read as itself");
        }
    }
    return 0;
}
