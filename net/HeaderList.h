#pragma once
// The header block of a reply, unfolded once into names and values and looked
// up the way the exchange needs: names without regard to case.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::net {

struct HeaderField {
    std::string name;   // the text before the line's first ":", as it came
    std::string value;  // trimmed, continuation lines joined on with one space

    friend bool operator==(const HeaderField&, const HeaderField&) = default;
};

class HeaderList {
public:
    HeaderList() = default;
    // Unfolds the lines of a header block, in arrival order. A line that
    // begins with a blank or a tab continues the field before it; a line
    // without ":" names no field, and continuation lines after it belong to
    // none.
    explicit HeaderList(const std::vector<std::string>& lines);

    [[nodiscard]] const std::vector<HeaderField>& Fields() const noexcept { return fields_; }

    // The value of the first field with this name.
    [[nodiscard]] std::optional<std::string> Value(std::string_view name) const;
    // The value of the first field with this name, or empty text.
    [[nodiscard]] std::string ValueOrEmpty(std::string_view name) const;
    // The values of every field with this name, in arrival order.
    [[nodiscard]] std::vector<std::string> Values(std::string_view name) const;

private:
    std::vector<HeaderField> fields_;
};

}  // namespace tovrin::net
