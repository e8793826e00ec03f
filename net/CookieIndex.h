#pragma once
// Where in the cookie store a cookie of a given domain and name lies, both
// compared without regard to letter case, found in a few steps instead of a
// comparison with every stored cookie: a service that sets its 300 cookies
// at every reply would otherwise cost 45,000 comparisons a reply.
//
// An open-addressing table of positions, sized once for the store's limit.
// It holds no names: a candidate position is confirmed by the caller, who
// keeps the cookies. Positions shift when the store drops cookies, so the
// store rebuilds the table then (seldom: for expired cookies, or to make
// room in a full store).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovrin::net {

class CookieIndex {
public:
    // The key of a cookie: its domain and name, letter case ignored.
    [[nodiscard]] static std::uint64_t KeyOf(std::string_view domain, std::string_view name) noexcept;

    // A table for up to `maxEntries` positions.
    explicit CookieIndex(std::size_t maxEntries);

    // The first position under `key` that `matches` confirms; none when
    // no position does.
    template <typename Matches>
    [[nodiscard]] std::optional<std::size_t> Find(std::uint64_t key, Matches matches) const {
        for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & mask_) {
            const Entry& entry = slots_[slot];
            if (entry.position == kEmpty) return std::nullopt;
            if (entry.keyBits == static_cast<std::uint32_t>(key) && matches(std::size_t{entry.position})) {
                return entry.position;
            }
        }
    }
    // Notes the cookie at `position`; at most `maxEntries` are noted.
    void Add(std::uint64_t key, std::size_t position) noexcept;
    // Forgets every position, then notes position i under keys[i].
    void Rebuild(const std::vector<std::uint64_t>& keys) noexcept;

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    struct Entry {
        std::uint32_t position = kEmpty;
        std::uint32_t keyBits = 0;  // the key's low bits, to pass over most other keys without asking
    };
    [[nodiscard]] std::size_t SlotOf(std::uint64_t key) const noexcept { return (key >> 32) & mask_; }

    std::vector<Entry> slots_;
    std::size_t mask_;
};

}  // namespace tovrin::net
