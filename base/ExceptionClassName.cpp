#include "base/ExceptionClassName.h"

#include <optional>

namespace tovrin::app {
namespace {

constexpr std::string_view kAnonymousNamespacePrefix = "_GLOBAL__N";

// Reads the mangled name from its start, one piece at a time.
class NameReader {
public:
    explicit NameReader(std::string_view text) noexcept : text_(text) {}

    bool AtEnd() const noexcept { return position_ == text_.size(); }

    bool Take(std::string_view piece) noexcept {
        if (text_.substr(position_, piece.size()) != piece) return false;
        position_ += piece.size();
        return true;
    }

    // <source-name> ::= <positive length number> <identifier>
    std::optional<std::string_view> SourceName() noexcept {
        std::size_t length = 0;
        std::size_t digits = 0;
        while (position_ + digits < text_.size() && text_[position_ + digits] >= '0' &&
               text_[position_ + digits] <= '9') {
            if (digits == 0 && text_[position_] == '0') return std::nullopt;
            length = length * 10 + static_cast<std::size_t>(text_[position_ + digits] - '0');
            if (length > text_.size()) return std::nullopt;
            ++digits;
        }
        if (digits == 0 || length == 0 || text_.size() - position_ - digits < length) return std::nullopt;
        const std::string_view name = text_.substr(position_ + digits, length);
        position_ += digits + length;
        return name;
    }

    // <unqualified-name> ::= <source-name> <abi-tag>*, with <abi-tag> ::= B <source-name>
    bool UnqualifiedName(std::string& out) {
        const std::optional<std::string_view> name = SourceName();
        if (!name) return false;
        if (name->substr(0, kAnonymousNamespacePrefix.size()) == kAnonymousNamespacePrefix) {
            out += "(anonymous namespace)";
        } else {
            out += *name;
        }
        while (Take("B")) {
            const std::optional<std::string_view> tag = SourceName();
            if (!tag) return false;
            out += "[abi:";
            out += *tag;
            out += ']';
        }
        return true;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// <name> ::= N [St] <unqualified-name>+ E | [St] <unqualified-name>
std::optional<std::string> ReadClassName(std::string_view mangled) {
    NameReader reader(mangled);
    std::string out;
    const bool nested = reader.Take("N");
    if (reader.Take("St")) out = "std::";
    if (!reader.UnqualifiedName(out)) return std::nullopt;
    if (nested) {
        while (!reader.Take("E")) {
            out += "::";
            if (!reader.UnqualifiedName(out)) return std::nullopt;
        }
    }
    if (!reader.AtEnd()) return std::nullopt;
    return out;
}

}  // namespace

std::string ExceptionClassName(std::string_view mangled) {
    return ReadClassName(mangled).value_or(std::string(mangled));
}

}  // namespace tovrin::app
