#pragma once
// How much room a body of unknown length gets while it is received (a
// chunked body, or one read until the service closes). Growing a string by
// doubling copies every byte again at each step and touches twice the
// memory the body ends up needing; a large body gets room up to its limit
// at once instead. Untouched room costs address space only: the system
// gives memory to the pages the body fills, so a body that stays far below
// its room keeps it rather than being copied into less.
#include <algorithm>
#include <cstddef>

namespace tovrin::net {

// Bodies up to this size grow as strings do: two receives' worth, so the
// address replies of every ordinary service never ask for large room.
inline constexpr std::size_t kSmallBodyBytes = 64 * 1024;

// The capacity to give a body that needs `needed` bytes of room and has
// `capacity`, when it may never hold more than `limit` bytes. A body that
// outgrows half the small size is no address reply: it gets room to its
// limit before it is copied again, the copies left behind staying small.
[[nodiscard]] constexpr std::size_t BodyRoom(std::size_t needed, std::size_t capacity, std::size_t limit) noexcept {
    if (needed <= capacity) return capacity;
    if (needed <= kSmallBodyBytes && capacity < kSmallBodyBytes / 2) {
        return std::max(needed, std::min(2 * capacity, kSmallBodyBytes));
    }
    return std::max(needed, limit);
}

}  // namespace tovrin::net
