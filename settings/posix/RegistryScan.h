#pragma once
// The reading half of the settings file's format (see RegistryDocument.h for
// the format itself): the scan that checks every line and hands each key and
// value on as the text of the file, which DecodeValueName and DecodeValueData
// then turn into a name and data that cannot fail. RegistryDocument builds
// its keys and values from it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/posix/RegistryDocument.h"

namespace tovrin::settings {

// The file's text as UTF-8: a string of its own when it was decoded from
// UTF-16, or else the file's own bytes past any byte-order mark, not copied.
// No view into `decoded` is kept, as a move of a short string moves its bytes.
struct RegistryFileText {
    std::string decoded;
    std::string_view undecoded;
    bool isDecoded = false;
    std::optional<RegistryParseError> error;

    [[nodiscard]] std::string_view Text() const noexcept {
        return isDecoded ? std::string_view(decoded) : undecoded;
    }
};

// Checks the size and the encoding. The empty file, an empty registry, is
// the caller's to tell apart first: its text would lack the header.
[[nodiscard]] RegistryFileText DecodeRegistryFile(std::string_view bytes);

// One value line (and the lines a hex list goes on in), as the file has it.
struct RawValue {
    std::string_view name;  // between the quotes, escapes kept; empty for "@"
    std::string_view data;  // from after "=" and its blanks to the end of the value's last line
};

class RegistryScanSink {
public:
    virtual void Key(std::string_view path) = 0;  // a valid path, as the file spells it
    virtual void Value(const RawValue& value) = 0;  // of the key given last

protected:
    ~RegistryScanSink() = default;
};

// Hands every key and value of the decoded text to `sink` in the file's
// order, once each line has passed its checks; stops at the first damaged
// line and gives it.
[[nodiscard]] std::optional<RegistryParseError> ScanRegistryText(std::string_view text, RegistryScanSink& sink);

// The decoded text as a RegistryDocument (defined with it, in RegistryDocument.cpp).
[[nodiscard]] RegistryParseResult ParseRegistryText(std::string_view text);

// The name and data of a value that the scan has passed.
[[nodiscard]] std::string DecodeValueName(std::string_view rawName);
[[nodiscard]] RegistryData DecodeValueData(std::string_view rawData);

// A key path lowered byte by byte as EqualsIgnoringCase lowers it, mixed
// eight bytes a step: paths that compare equal hash alike.
[[nodiscard]] std::uint64_t FoldedPathHash(std::string_view path) noexcept;

}  // namespace tovrin::settings
