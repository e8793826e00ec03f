#pragma once
// A settings file as the program reads it: the file's text, kept once, with
// where each key and value lies in it. A value's name and data are decoded
// only when asked for, so a file of thousands of other programs' keys costs
// one pass over its text and a few numbers a line, where a RegistryDocument
// holds strings of their own for every key and value.
//
// It reads exactly as ParseRegistryFile does (the same scan, RegistryScan.h):
// the same files are damaged, at the same line; keys and value names compare
// without regard to ASCII case; a repeated key holds the values of each of
// its lines, and a repeated value the data written last.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/RegistryDocument.h"

namespace tovrin::settings {

class RegistryFileIndex {
public:
    using ParseResult = std::variant<std::shared_ptr<const RegistryFileIndex>, RegistryParseError>;

    // Takes the file's bytes; the text keeps them where they are UTF-8
    // already, as settings files nearly always are.
    [[nodiscard]] static ParseResult Parse(std::string bytes);

    // See RegistryDocument::KeyExists.
    [[nodiscard]] bool KeyExists(std::string_view path) const noexcept;
    // The data of the value, or none when the key or the value is missing.
    [[nodiscard]] std::optional<RegistryData> FindValue(std::string_view path, std::string_view name) const;
    // Every key and value as strings of their own, for a change.
    [[nodiscard]] RegistryDocument Document() const;

    RegistryFileIndex(const RegistryFileIndex&) = delete;
    RegistryFileIndex& operator=(const RegistryFileIndex&) = delete;

private:
    // Positions in the text; a file within kLargestSettingsFile has fewer.
    using Offset = std::uint32_t;
    static constexpr Offset kNone = UINT32_MAX;

    struct Span {
        Offset at = 0;
        Offset size = 0;
    };
    struct Key {
        Span path;  // as first spelled
        Offset firstValue = kNone;
        Offset lastValue = kNone;
    };
    struct Value {
        Span name;  // escapes kept
        Span data;
        Offset next = kNone;  // the key's next value line
    };
    class Builder;

    RegistryFileIndex() = default;

    [[nodiscard]] std::string_view Text(Span span) const noexcept { return text_.substr(span.at, span.size); }
    [[nodiscard]] Offset FindKey(std::string_view path) const noexcept;

    std::string bytes_;      // the file's bytes, or its text decoded from UTF-16
    std::string_view text_;  // the text within bytes_ (past a byte-order mark)
    std::vector<Key> keys_;
    std::vector<Value> values_;
    // Open addressing over keys_ by FoldedPathHash: a key found in a step or
    // two, however many other programs' keys the file holds.
    std::vector<Offset> slots_;
};

}  // namespace tovrin::settings
