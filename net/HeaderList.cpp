#include "net/HeaderList.h"

#include "platform/TextTrim.h"

namespace tovrin::net {
namespace {

bool IsContinuation(std::string_view line) noexcept {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

bool HasName(std::string_view line, std::string_view name) noexcept {
    const auto colon = line.find(':');
    return colon != std::string_view::npos && EqualsIgnoringCase(line.substr(0, colon), name);
}

}  // namespace

std::size_t HeaderList::TotalBytes() const noexcept {
    std::size_t total = 0;
    for (const auto& line : lines_) total += line.size();
    return total;
}

std::string HeaderList::UnfoldedValueAt(std::size_t index) const {
    const std::string_view line = lines_[index];
    std::string value(Trim(line.substr(line.find(':') + 1)));
    for (std::size_t next = index + 1; next < lines_.size() && IsContinuation(lines_[next]); ++next) {
        value += ' ';
        value += Trim(lines_[next]);
    }
    return value;
}

std::optional<std::string> HeaderList::Value(std::string_view name) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (HasName(lines_[i], name)) return UnfoldedValueAt(i);
    }
    return std::nullopt;
}

std::string HeaderList::ValueOrEmpty(std::string_view name) const {
    return Value(name).value_or(std::string());
}

std::vector<std::string> HeaderList::Values(std::string_view name) const {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (HasName(lines_[i], name)) values.push_back(UnfoldedValueAt(i));
    }
    return values;
}

}  // namespace tovrin::net
