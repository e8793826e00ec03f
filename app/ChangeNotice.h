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

// The address in a reply: the text the box shows (up to the first NUL),
// without the blanks and line breaks around it.
[[nodiscard]] std::string_view AddressIn(std::string_view reply) noexcept;

// The address made fit to show in one line of at most `limit` bytes: control
// characters inside it become blanks, and a longer text is cut so that it
// ends in kCutMark within the limit. `limit` is at least kCutMark's length.
[[nodiscard]] std::string ShownAddress(std::string_view reply, std::size_t limit);

struct ChangeNoticeText {
    std::string title;
    std::string body;
    friend bool operator==(const ChangeNoticeText&, const ChangeNoticeText&) = default;
};

// Follows the replies of one run, one successful refresh after another.
class AddressWatch {
public:
    // Takes the reply of a successful refresh. Gives the notice due for it:
    // one when the address differs from the one of the refresh before,
    // none for the first reply of the run or for the same address again.
    [[nodiscard]] std::optional<ChangeNoticeText> Take(std::string_view reply);

    [[nodiscard]] bool HasAddress() const noexcept { return address_.has_value(); }
    // The whole address, for the clipboard; empty before the first reply.
    [[nodiscard]] std::string CopyText() const { return address_.value_or(std::string()); }
    // The tooltip's text: the address, bounded; `beforeFirst` until a reply came.
    [[nodiscard]] std::string ToolTip(std::string_view beforeFirst) const;

private:
    // The last address, whole: at most the HTTP client's body limit.
    std::optional<std::string> address_;
};

}  // namespace tovrin::app
