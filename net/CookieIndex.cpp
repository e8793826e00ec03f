#include "net/CookieIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tovrin::net {
namespace {

constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ULL;
// Or-ed into every byte: upper-case letters become lower case. A few other
// bytes meet their partners that way too ("@" and "`", say); keys that meet
// cost a comparison, as the caller confirms every position.
constexpr std::uint64_t kLowerCaseBits = 0x2020202020202020ULL;

void Mix(std::uint64_t& hash, std::uint64_t block) noexcept {
    hash = (hash ^ block) * kMultiplier;
    hash ^= hash >> 29;
}

// Eight bytes at a time: a key is hashed at every offer of a cookie.
void MixText(std::uint64_t& hash, std::string_view text) noexcept {
    Mix(hash, text.size());  // so that domain and name cannot run into each other
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t block = 0;
        std::memcpy(&block, text.data() + at, sizeof block);
        Mix(hash, block | kLowerCaseBits);
    }
    if (at < text.size()) {
        std::uint64_t block = 0;
        for (std::size_t shift = 0; at < text.size(); ++at, shift += 8) {
            block |= std::uint64_t{static_cast<unsigned char>(text[at])} << shift;
        }
        Mix(hash, block | kLowerCaseBits);
    }
}

}  // namespace

std::uint64_t CookieIndex::KeyOf(std::string_view domain, std::string_view name) noexcept {
    std::uint64_t hash = 0;
    MixText(hash, domain);
    MixText(hash, name);
    // The slot comes from the high bits: let every byte reach them.
    hash *= kMultiplier;
    return hash ^ (hash >> 32);
}

// At most a quarter full, so that a search ends after a step or two.
CookieIndex::CookieIndex(std::size_t maxEntries)
    : slots_(std::bit_ceil(std::max<std::size_t>(4 * maxEntries, 8))), mask_(slots_.size() - 1) {}

void CookieIndex::Add(std::uint64_t key, std::size_t position) noexcept {
    std::size_t slot = SlotOf(key);
    while (slots_[slot].position != kEmpty) slot = (slot + 1) & mask_;
    slots_[slot] = Entry{static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(key)};
}

void CookieIndex::Rebuild(const std::vector<std::uint64_t>& keys) noexcept {
    std::fill(slots_.begin(), slots_.end(), Entry{});
    for (std::size_t position = 0; position < keys.size(); ++position) Add(keys[position], position);
}

}  // namespace tovrin::net
