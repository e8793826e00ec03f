#pragma once
// What the tray icon and the change notice make of the service's replies. The
// reply is whatever the service sent, up to the body limit of the HTTP client
// (16 MiB): these rules cut it down to an address a person can read before it
// goes into a tooltip, a notification or the clipboard.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::app {

// Longest address a notice shows; an IPv6 address with a zone fits well.
inline constexpr std::size_t kNoticeAddressBytes = 64;
// Longest text of the tray icon's tooltip; a tooltip has room for a few lines.
// The Windows notification area keeps 127 characters of one.
#ifdef _WIN32
inline constexpr std::size_t kToolTipBytes = 127;
#else
inline constexpr std::size_t kToolTipBytes = 256;
#endif
// Marks a text cut at one of those limits.
inline constexpr std::string_view kCutMark = "...";
// Stands for an empty reply in a notice.
inline constexpr std::string_view kEmptyAddress = "(empty)";

inline constexpr std::string_view kChangeNoticeTitle = "Public IP address changed";
// The notice when the replies stop being an address (a captive portal's login
// page, an error page sent as a success), and the tooltip while they are not.
inline constexpr std::string_view kNotAnAddressTitle = "The service's reply is not an address";
inline constexpr std::string_view kNotAnAddressToolTip = "not an address";

// The address in a reply: the text the box shows (up to the first NUL),
// without the blanks and line breaks around it.
[[nodiscard]] std::string_view AddressIn(std::string_view reply) noexcept;

// The address made fit to show in one line of at most `limit` bytes: control
// characters inside it become blanks, and a longer text is cut so that it
// ends in kCutMark within the limit. `limit` is at least kCutMark's length.
[[nodiscard]] std::string ShownAddress(std::string_view reply, std::size_t limit);

// A byte that a one-line text on the desktop must not carry: C0 controls and DEL.
[[nodiscard]] constexpr bool IsControlByte(char c) noexcept {
    const auto code = static_cast<unsigned char>(c);
    return code < 32 || code == 127;
}

struct ChangeNoticeText {
    std::string title;
    std::string body;
    friend bool operator==(const ChangeNoticeText&, const ChangeNoticeText&) = default;
};

// Follows the replies of one run, one successful refresh after another. Only
// a reply that is an IP address (base/IpAddressText.h) counts as one;
// the window still shows every reply as it came.
class AddressWatch {
public:
    // Takes the reply of a successful refresh. Gives the notice due for it:
    // one when the address differs from the last address before it, none for
    // the first address of the run or for the same address again. A reply
    // that is not an address gives one notice (kNotAnAddressTitle) where the
    // replies before it were addresses or none came yet, and none while they
    // stay so; the next address is told against the last one before them.
    [[nodiscard]] std::optional<ChangeNoticeText> Take(std::string_view reply);

    // Whether the last reply was an address.
    [[nodiscard]] bool HasAddress() const noexcept { return address_.has_value() && !notAnAddress_; }
    // The whole address, for the clipboard; empty unless the last reply was one.
    [[nodiscard]] std::string CopyText() const { return HasAddress() ? *address_ : std::string(); }
    // The tooltip's text: the address, bounded; `beforeFirst` until a reply
    // came, kNotAnAddressToolTip while the replies are not addresses.
    [[nodiscard]] std::string ToolTip(std::string_view beforeFirst) const;

private:
    // The last address, whole: an IP address text, some 45 bytes at most.
    std::optional<std::string> address_;
    // The last reply was not an address.
    bool notAnAddress_ = false;
};

}  // namespace tovrin::app
