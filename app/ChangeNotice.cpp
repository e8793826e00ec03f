#include "app/ChangeNotice.h"

#include <cstring>

#include "platform/TextTrim.h"

namespace tovrin::app {
namespace {

[[nodiscard]] bool IsControl(char c) noexcept {
    const auto code = static_cast<unsigned char>(c);
    return code < 32 || code == 127;
}

// An address of `length` bytes, of which `text` holds at least the first
// `limit`, made fit to show in one line of at most `limit` bytes.
[[nodiscard]] std::string FitToLine(std::string_view text, std::size_t length, std::size_t limit) {
    const bool cut = length > limit;
    std::string shown(cut ? text.substr(0, limit - kCutMark.size()) : text);
    for (char& c : shown) {
        if (IsControl(c)) c = ' ';
    }
    if (cut) shown += kCutMark;
    return shown;
}

// A hash of every byte, eight at a time (a long address may run to 16 MiB):
// only ever compared with another address's, in this run, to tell a long
// address from the one before.
[[nodiscard]] std::uint64_t HashOf(std::string_view text) noexcept {
    constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ULL;
    std::uint64_t hash = text.size();
    const auto mix = [&hash](std::uint64_t block) {
        hash = (hash ^ block) * kMultiplier;
        hash ^= hash >> 29;
    };
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t block = 0;
        std::memcpy(&block, text.data() + at, sizeof block);
        mix(block);
    }
    std::uint64_t tail = 0;
    for (std::size_t shift = 0; at < text.size(); ++at, shift += 8) {
        tail |= std::uint64_t{static_cast<unsigned char>(text[at])} << shift;
    }
    mix(tail);
    return hash;
}

}  // namespace

std::string_view AddressIn(std::string_view reply) noexcept {
    // The box ends its text at the first NUL; so does the address.
    const auto nul = reply.find('\0');
    if (nul != std::string_view::npos) reply = reply.substr(0, nul);
    return Trim(reply);
}

std::string ShownAddress(std::string_view reply, std::size_t limit) {
    const std::string_view address = AddressIn(reply);
    return FitToLine(address, address.size(), limit);
}

std::optional<ChangeNoticeText> AddressWatch::Take(std::string_view reply) {
    const std::string_view address = AddressIn(reply);
    const bool whole = address.size() <= kKeptAddressBytes;
    const std::string_view head = address.substr(0, kKeptAddressBytes);
    // Hashed only when it is too long to keep: an address nearly always is not.
    const std::uint64_t hash = whole ? 0 : HashOf(address);
    if (hasAddress_ && length_ == address.size() && kept_ == head && hash_ == hash) return std::nullopt;
    std::optional<ChangeNoticeText> notice;
    if (hasAddress_) {
        const auto shown = [](std::string_view text, std::size_t length) {
            return length == 0 ? std::string(kEmptyAddress) : FitToLine(text, length, kNoticeAddressBytes);
        };
        notice = ChangeNoticeText{std::string(kChangeNoticeTitle),
                                  "From " + shown(kept_, length_) + " to " + shown(head, address.size())};
    }
    hasAddress_ = true;
    kept_.assign(head);
    length_ = address.size();
    hash_ = hash;
    return notice;
}

std::string AddressWatch::CopyText(const std::function<std::string()>& boxText) const {
    if (length_ <= kKeptAddressBytes) return kept_;
    std::string text = boxText();
    const std::string_view address = AddressIn(text);
    const auto start = static_cast<std::size_t>(address.data() - text.data());
    text.erase(start + address.size());  // cut in place: the text may run to megabytes
    text.erase(0, start);
    return text;
}

std::string AddressWatch::ToolTip(std::string_view beforeFirst) const {
    if (!hasAddress_) return std::string(beforeFirst);
    if (length_ == 0) return std::string(kEmptyAddress);
    return FitToLine(kept_, length_, kToolTipBytes);
}

}  // namespace tovrin::app
