#pragma once
// The header block of a reply, unfolded once into names and values and looked
// up the way the exchange needs: names without regard to case.
//
// The names and values lie one after another in one text, so a head of
// hundreds of lines (a service that sets its 300 cookies at every reply)
// costs a few allocations, not two a line.
#include <cstddef>
#include <cstdint>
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
    // The lines of a header block, taken in turn by AddLine.
    explicit HeaderList(const std::vector<std::string>& lines);

    // Takes the next line of the block, in arrival order. A line that begins
    // with a blank or a tab continues the field before it; a line without ":"
    // names no field, and continuation lines after it belong to none.
    void AddLine(std::string_view line);
    // The room a list's fields take, to be taken before they come.
    struct Room {
        std::size_t textBytes = 0;
        std::size_t fields = 0;
    };
    void Reserve(Room room) {
        text_.reserve(room.textBytes);
        spans_.reserve(room.fields);
    }
    [[nodiscard]] Room Taken() const noexcept { return {text_.size(), spans_.size()}; }

    [[nodiscard]] std::size_t Count() const noexcept { return spans_.size(); }
    // The name and the value of field `index` (below Count()), valid until the next AddLine.
    [[nodiscard]] std::string_view NameAt(std::size_t index) const noexcept {
        return {text_.data() + spans_[index].nameAt, spans_[index].nameSize};
    }
    [[nodiscard]] std::string_view ValueAt(std::size_t index) const noexcept {
        return {text_.data() + spans_[index].valueAt, spans_[index].valueSize};
    }
    // Every field, copied.
    [[nodiscard]] std::vector<HeaderField> Fields() const;

    // The value of the first field with this name.
    [[nodiscard]] std::optional<std::string> Value(std::string_view name) const;
    // The value of the first field with this name, or empty text.
    [[nodiscard]] std::string ValueOrEmpty(std::string_view name) const;
    // The values of every field with this name, in arrival order.
    [[nodiscard]] std::vector<std::string> Values(std::string_view name) const;

private:
    // Where a field's name and value lie in text_; the value comes last, so
    // that a continuation line extends it in place.
    struct Span {
        std::size_t nameAt = 0;
        std::size_t nameSize = 0;
        std::size_t valueAt = 0;
        std::size_t valueSize = 0;
    };
    [[nodiscard]] std::optional<std::size_t> IndexOf(std::string_view name) const noexcept;
    // One bit of names_ for each length and first letter of a name: a name
    // whose bit is clear is in no field.
    [[nodiscard]] static std::uint64_t NameBit(std::string_view name) noexcept;
    [[nodiscard]] bool MayHold(std::string_view name) const noexcept { return (names_ & NameBit(name)) != 0; }

    std::string text_;
    std::vector<Span> spans_;
    // A head of hundreds of "Set-Cookie" lines is searched for a few other
    // names, mostly absent: those need no look at any line.
    std::uint64_t names_ = 0;
    bool continuesField_ = false;  // the line before named a field or continued one
};

}  // namespace tovrin::net
