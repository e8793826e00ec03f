#pragma once
// The per-user registry as we keep it on disk: the text of an exported
// registry file ("Windows Registry Editor Version 5.00", as regedit writes
// it), so a person can read and edit it and the values carry over to and from
// Windows. ParseRegistryFile and SerializeRegistryFile only turn bytes into
// keys and values and back; reading and writing the file is SettingsStore's.
//
// Reading accepts UTF-8 with or without a byte-order mark and UTF-16LE with
// its mark (regedit's own exports), CRLF or LF line ends, blank lines, lines
// starting with ';' as comments, blanks around the lines and around "=", and
// these value forms:
//   "Name"="text"              REG_SZ; \\ and \" are the only escapes
//   "Name"=dword:0000001f      REG_DWORD, one to eight hex digits
//   "Name"=hex:01,02           REG_BINARY
//   "Name"=hex(n):41,00,00,00  any type n (hex digits), data as bytes; a list
//                              goes on in the next line after a trailing "\"
//   @=...                      the key's default value
// Everything else is damage, reported with its line, and so are the forms
// that delete keys or values ([-key], "Name"=-): a settings file holds a
// state, not a patch. Keys must start with one of the registry's root keys.
// Key and value names compare without regard to ASCII case, like the
// registry's; a key or value that appears again merges into the first one,
// the later data winning, as importing the file into Windows would do.
//
// Writing produces UTF-8 without a mark and CRLF line ends; keys and values
// keep their order. A REG_SZ is written as quoted text when it can be (one
// terminating NUL, no NUL, CR or LF inside), else as hex(1); a four-byte
// REG_DWORD as dword:; REG_BINARY as hex:; every other type as hex(n). Long
// hex lists wrap at 80 columns the way regedit wraps them. Comments and blank
// lines of a file we read are not kept.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/RegistryData.h"

namespace tovrin::settings {

struct RegistryValue {
    std::string name;  // UTF-8; empty for the key's default value, "@" in the file
    RegistryData data;

    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

struct RegistryKey {
    std::string path;  // UTF-8, from the root: HKEY_CURRENT_USER\Software\tovrin
    std::vector<RegistryValue> values;

    [[nodiscard]] const RegistryValue* FindValue(std::string_view name) const noexcept;
    // Replaces the data of the value of that name, or appends a new value.
    // Returns whether anything changed.
    bool SetValue(std::string_view name, const RegistryData& data);
    // Removes the value of that name; returns whether there was one.
    bool RemoveValue(std::string_view name);

    friend bool operator==(const RegistryKey&, const RegistryKey&) = default;
};

struct RegistryDocument {
    std::vector<RegistryKey> keys;

    [[nodiscard]] const RegistryKey* FindKey(std::string_view path) const noexcept;
    [[nodiscard]] RegistryKey* FindKey(std::string_view path) noexcept;
    // A key exists when it has a line of its own or a key below it has one:
    // importing the file creates every key on the way.
    [[nodiscard]] bool KeyExists(std::string_view path) const noexcept;
    // Appends a key; the caller makes sure it is not there yet.
    RegistryKey& AddKey(std::string path);

    friend bool operator==(const RegistryDocument&, const RegistryDocument&) = default;
};

struct RegistryParseError {
    std::size_t line = 0;  // 1 for the first line; 0 when the file as a whole is at fault
    std::string reason;

    friend bool operator==(const RegistryParseError&, const RegistryParseError&) = default;
};

using RegistryParseResult = std::variant<RegistryDocument, RegistryParseError>;

// A file of zero bytes is an empty registry; anything else needs the header.
[[nodiscard]] RegistryParseResult ParseRegistryFile(std::string_view bytes);

// Whether the key `path` is `top` itself or a key below it.
[[nodiscard]] bool IsAtOrBelow(std::string_view path, std::string_view top) noexcept;

// The same parse, every line checked alike, keeping only the keys at or
// below `top` and their values: what a reader of one program's keys needs
// of a file that holds others' too, without building the rest.
[[nodiscard]] RegistryParseResult ParseRegistryFileBelow(std::string_view bytes, std::string_view top);
// The keys of `document` at or below `top`, moved out of it in their order.
[[nodiscard]] RegistryDocument KeysBelow(RegistryDocument&& document, std::string_view top);

// The document must hold only valid paths and names (see above) and unique
// keys and values; every document that ParseRegistryFile gives, and every one
// built from it through AddKey and SetValue with valid names, does.
[[nodiscard]] std::string SerializeRegistryFile(const RegistryDocument& document);

}  // namespace tovrin::settings
