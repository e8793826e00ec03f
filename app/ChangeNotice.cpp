/*
 * Cuts replies down to text fit to show and decides which of them are due a notice. AddressWatch
 * keeps the last address and whether the last reply was none; Take updates both, and ToolTip reads
 * them.
 */
#include "app/ChangeNotice.h"

#include <utility>

#include "base/IpAddressText.h"
#include "base/TextTrim.h"

namespace tovrin::app {

std::string_view AddressIn(std::string_view reply) noexcept {
    // The box ends its text at the first NUL; so does the address.
    const auto nul = reply.find('\0');
    if (nul != std::string_view::npos) reply = reply.substr(0, nul);
    return Trim(reply);
}

std::string ShownAddress(std::string_view reply, std::size_t limit) {
    const std::string_view address = AddressIn(reply);
    const bool cut = address.size() > limit;
    // With a limit of 64, a longer text keeps 61 bytes and gets the 3 of the mark; a limit below 3
    // would wrap around here.
    std::string shown(cut ? address.substr(0, limit - kCutMark.size()) : address);
    for (char& c : shown) {
        if (IsControlByte(c)) c = ' ';
    }
    if (cut) shown += kCutMark;
    return shown;
}

std::optional<ChangeNoticeText> AddressWatch::Take(std::string_view reply) {
    const std::string_view address = AddressIn(reply);
    if (!platform::IsIpAddressText(address)) {
        // exchange sets the flag and gives its old value, so only the first such reply in a row
        // gets past. address_ stays, for the next address to be compared with.
        if (std::exchange(notAnAddress_, true)) return std::nullopt;
        return ChangeNoticeText{std::string(kNotAnAddressTitle),
                                address.empty() ? std::string(kEmptyAddress) : ShownAddress(address, kNoticeAddressBytes)};
    }
    notAnAddress_ = false;
    if (address_ && *address_ == address) return std::nullopt;
    std::optional<ChangeNoticeText> notice;
    if (address_) {
        const auto shown = [](std::string_view text) {
            return text.empty() ? std::string(kEmptyAddress) : ShownAddress(text, kNoticeAddressBytes);
        };
        notice = ChangeNoticeText{std::string(kChangeNoticeTitle),
                                  "From " + shown(*address_) + " to " + shown(address)};
    }
    // Replaced only now, since the notice above quotes the old address.
    address_ = std::string(address);
    return notice;
}

std::string AddressWatch::ToolTip(std::string_view beforeFirst) const {
    if (notAnAddress_) return std::string(kNotAnAddressToolTip);
    if (!address_) return std::string(beforeFirst);
    if (address_->empty()) return std::string(kEmptyAddress);
    return ShownAddress(*address_, kToolTipBytes);
}

}  // namespace tovrin::app
