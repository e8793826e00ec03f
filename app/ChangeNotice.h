#pragma once
// What the tray icon and the change notice make of the service's replies. The
// reply is whatever the service sent, up to the body limit of the HTTP client
// (16 MiB): these rules cut it down to an address a person can read before it
// goes into a tooltip, a notification or the clipboard.
#include <cstddef>
#include <cstdint>
#include <functional>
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

// The most of an address the watch keeps: every real address many times
// over, and far more than a notice or a tooltip shows. Of a longer one (a
// broken or hostile service's reply, up to the body limit of 16 MiB, which
// the text box holds already) it keeps these first bytes, its length and a
// hash of all of it, enough to tell whether the next one is the same.
inline constexpr std::size_t kKeptAddressBytes = 4096;

// Follows the replies of one run, one successful refresh after another.
class AddressWatch {
public:
    // Takes the reply of a successful refresh. Gives the notice due for it:
    // one when the address differs from the one of the refresh before,
    // none for the first reply of the run or for the same address again.
    [[nodiscard]] std::optional<ChangeNoticeText> Take(std::string_view reply);

    [[nodiscard]] bool HasAddress() const noexcept { return hasAddress_; }
    // The whole address, for the clipboard; empty before the first reply.
    // `boxText` gives the text box's whole text, which holds every byte of
    // the last reply: an address longer than kKeptAddressBytes is taken from
    // there (as the box holds it now), and only then is it asked for.
    [[nodiscard]] std::string CopyText(const std::function<std::string()>& boxText) const;
    // The tooltip's text: the address, bounded; `beforeFirst` until a reply came.
    [[nodiscard]] std::string ToolTip(std::string_view beforeFirst) const;

private:
    bool hasAddress_ = false;
    // The last address: whole up to kKeptAddressBytes, else its first bytes.
    std::string kept_;
    std::size_t length_ = 0;
    // Of the whole last address, when it is longer than what is kept.
    std::uint64_t hash_ = 0;
};

}  // namespace tovrin::app
