#pragma once
// The header block of a reply, kept as the lines that arrived, and looked up
// the way the exchange needs: names without regard to case, folded values
// joined with one space.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::net {

class HeaderList {
public:
    HeaderList() = default;
    explicit HeaderList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void Clear() noexcept { lines_.clear(); }
    [[nodiscard]] const std::vector<std::string>& Lines() const noexcept { return lines_; }
    [[nodiscard]] std::size_t TotalBytes() const noexcept;

    // The value of the first line with this name, trimmed, continuation lines
    // (those that begin with a blank or a tab) joined on with one space.
    [[nodiscard]] std::optional<std::string> Value(std::string_view name) const;
    // The value of the first line with this name, or empty text.
    [[nodiscard]] std::string ValueOrEmpty(std::string_view name) const;
    // The values of every line with this name, each unfolded the same way.
    [[nodiscard]] std::vector<std::string> Values(std::string_view name) const;

private:
    [[nodiscard]] std::string UnfoldedValueAt(std::size_t index) const;

    std::vector<std::string> lines_;
};

}  // namespace tovrin::net
