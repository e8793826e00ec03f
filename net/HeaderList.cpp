#include "net/HeaderList.h"

#include "platform/TextTrim.h"

namespace tovrin::net {
namespace {

bool IsContinuation(std::string_view line) noexcept {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

}  // namespace

HeaderList::HeaderList(const std::vector<std::string>& lines) {
    fields_.reserve(lines.size());
    bool continuesField = false;  // the line before named a field or continued one
    for (const std::string_view line : lines) {
        if (IsContinuation(line)) {
            if (continuesField) {
                fields_.back().value += ' ';
                fields_.back().value += Trim(line);
            }
            continue;
        }
        const auto colon = line.find(':');
        continuesField = colon != std::string_view::npos;
        if (continuesField) {
            fields_.push_back({std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1)))});
        }
    }
}

std::optional<std::string> HeaderList::Value(std::string_view name) const {
    for (const auto& field : fields_) {
        if (EqualsIgnoringCase(field.name, name)) return field.value;
    }
    return std::nullopt;
}

std::string HeaderList::ValueOrEmpty(std::string_view name) const {
    return Value(name).value_or(std::string());
}

std::vector<std::string> HeaderList::Values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& field : fields_) {
        if (EqualsIgnoringCase(field.name, name)) values.push_back(field.value);
    }
    return values;
}

}  // namespace tovrin::net
