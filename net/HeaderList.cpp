#include "net/HeaderList.h"

#include "base/TextTrim.h"

namespace tovrin::net {
namespace {

bool IsContinuation(std::string_view line) noexcept {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

// A head of hundreds of "Set-Cookie" lines is searched for a few other names:
// a differing first letter turns most lines away before any other byte is compared.
bool SameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return AsciiLower(a.front()) == AsciiLower(b.front()) && EqualsIgnoringCase(a, b);
}

}  // namespace

HeaderList::HeaderList(const std::vector<std::string>& lines) {
    spans_.reserve(lines.size());
    for (const std::string_view line : lines) AddLine(line);
}

void HeaderList::AddLine(std::string_view line) {
    if (IsContinuation(line)) {
        if (continuesField_) {
            text_ += ' ';
            text_ += Trim(line);
            spans_.back().valueSize = text_.size() - spans_.back().valueAt;
        }
        return;
    }
    const auto colon = line.find(':');
    continuesField_ = colon != std::string_view::npos;
    if (!continuesField_) return;
    const std::string_view value = Trim(line.substr(colon + 1));
    // The line is taken up to the end of its value in one piece, the colon
    // and the blanks before the value with it: one copy a line.
    const std::size_t valueAt = static_cast<std::size_t>(value.data() - line.data());
    Span span{text_.size(), colon, text_.size() + valueAt, value.size()};
    text_ += line.substr(0, valueAt + value.size());
    spans_.push_back(span);
    names_ |= NameBit(line.substr(0, colon));
}

std::uint64_t HeaderList::NameBit(std::string_view name) noexcept {
    const unsigned first = name.empty() ? 0u : static_cast<unsigned char>(AsciiLower(name.front()));
    return std::uint64_t{1} << ((first * 7u + name.size()) % 64u);
}

std::vector<HeaderField> HeaderList::Fields() const {
    std::vector<HeaderField> fields;
    fields.reserve(Count());
    for (std::size_t i = 0; i < Count(); ++i) fields.push_back({std::string(NameAt(i)), std::string(ValueAt(i))});
    return fields;
}

std::optional<std::size_t> HeaderList::IndexOf(std::string_view name) const noexcept {
    if (!MayHold(name)) return std::nullopt;
    for (std::size_t i = 0; i < Count(); ++i) {
        if (SameName(NameAt(i), name)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> HeaderList::Value(std::string_view name) const {
    const auto index = IndexOf(name);
    if (!index) return std::nullopt;
    return std::string(ValueAt(*index));
}

std::string HeaderList::ValueOrEmpty(std::string_view name) const {
    const auto index = IndexOf(name);
    return index ? std::string(ValueAt(*index)) : std::string();
}

std::vector<std::string> HeaderList::Values(std::string_view name) const {
    std::vector<std::string> values;
    if (!MayHold(name)) return values;
    for (std::size_t i = 0; i < Count(); ++i) {
        if (SameName(NameAt(i), name)) values.emplace_back(ValueAt(i));
    }
    return values;
}

}  // namespace tovrin::net
