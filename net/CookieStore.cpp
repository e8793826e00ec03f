#include "net/CookieStore.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "net/CookieDate.h"
#include "base/DottedIPv4.h"
#include "base/TextTrim.h"
#include "base/WholeNumber.h"

namespace tovrin::net {
namespace {

using TimePoint = CookieStore::TimePoint;

// An "EXPIRES" date that cannot be read makes the cookie count as long expired.
constexpr TimePoint kLongPast = TimePoint::min();

struct NameAndValue {
    std::string_view name;
    std::string_view value;
};

// Name before the first "=", value after it; without "=" all of it is the name.
NameAndValue SplitAtEquals(std::string_view piece) {
    const auto equals = piece.find('=');
    if (equals == std::string_view::npos) return {piece, {}};
    return {piece.substr(0, equals), piece.substr(equals + 1)};
}

// The pieces of a value, cut at every ";" and trimmed, taken one at a time
// where they lie; empty ones included.
class Pieces {
public:
    explicit Pieces(std::string_view text) noexcept : rest_(text) {}
    // The next piece; false once every piece has been taken.
    bool Next(std::string_view& piece) noexcept {
        if (done_) return false;
        const auto semicolon = rest_.find(';');
        piece = Trim(rest_.substr(0, semicolon));
        if (semicolon == std::string_view::npos) {
            done_ = true;
        } else {
            rest_.remove_prefix(semicolon + 1);
        }
        return true;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

// A "Port" value lists port numbers: "80,8080", normally in double quotes.
// The numbers themselves are of no use to us, but a member that is not one
// fails the reply, as a malformed header should.
void CheckPortList(std::string_view value) {
    if (!value.empty() && value.front() == '"') value.remove_prefix(1);
    if (!value.empty() && value.back() == '"') value.remove_suffix(1);
    if (value.empty()) return;  // a bare "Port" names no member
    for (;;) {
        const auto comma = value.find(',');
        static_cast<void>(WholeNumberOrThrow(value.substr(0, comma)));
        if (comma == std::string_view::npos) return;
        value.remove_prefix(comma + 1);
    }
}

// The attributes that decide a cookie's fate; later pieces override earlier ones.
struct Attributes {
    std::optional<std::string_view> path;
    std::optional<std::string_view> domain;
    std::optional<std::string_view> expires;
    std::optional<std::string_view> maxAge;
    bool secure = false;
};

// Reads the pieces after the cookie itself.
Attributes ReadAttributes(Pieces& pieces, bool isSetCookie2) {
    Attributes attributes;
    std::string_view piece;
    while (pieces.Next(piece)) {
        const auto [rawName, rawValue] = SplitAtEquals(piece);
        const auto name = Trim(rawName);
        const auto value = Trim(rawValue);
        if (EqualsIgnoringCase(name, "PATH")) {
            attributes.path = value;
        } else if (EqualsIgnoringCase(name, "DOMAIN")) {
            attributes.domain = value;
        } else if (EqualsIgnoringCase(name, "EXPIRES")) {
            attributes.expires = value;
        } else if (EqualsIgnoringCase(name, "MAX-AGE")) {
            attributes.maxAge = value;
        } else if (EqualsIgnoringCase(name, "SECURE")) {
            attributes.secure = true;
        } else if (isSetCookie2 && EqualsIgnoringCase(name, "Port")) {
            CheckPortList(value);
        }
        // "VERSION", "COMMENT", "CommentURL" and "DISCARD" change nothing for
        // an in-memory store, and anything else is not ours to interpret.
    }
    return attributes;
}

// Receipt time plus a number of seconds, pinned to the clock's last instant.
TimePoint AddSeconds(TimePoint now, std::int32_t seconds) {
    const auto span = std::chrono::duration_cast<TimePoint::duration>(std::chrono::seconds(seconds));
    if (now > TimePoint::max() - span) return TimePoint::max();
    return now + span;
}

std::optional<TimePoint> Expiry(const Attributes& attributes, TimePoint now) {
    if (attributes.expires) return ParseCookieDate(*attributes.expires).value_or(kLongPast);
    if (attributes.maxAge) {
        const auto seconds = ParseWholeNumber(*attributes.maxAge);
        if (seconds && *seconds >= 0) return AddSeconds(now, *seconds);
    }
    return std::nullopt;
}

// A "Set-cookie" value read in place: what decides whether it is stored.
struct SetCookie {
    std::string_view name;
    std::string_view value;
    std::string_view domain;
    Attributes attributes;
};

SetCookie ReadSetCookie(std::string_view setCookieValue, bool isSetCookie2, std::string_view host) {
    Pieces pieces(setCookieValue);
    std::string_view first;
    (void)pieces.Next(first);  // there is always a first piece, if empty
    SetCookie read;
    const auto [name, value] = SplitAtEquals(first);
    read.name = name;
    read.value = value;
    read.attributes = ReadAttributes(pieces, isSetCookie2);
    read.domain = read.attributes.domain.value_or(host);
    return read;
}

// A service may set cookies for its own host, or with a leading "." for the
// domain right above it; a host given by number has no domain above it.
bool DomainFitsHost(std::string_view domain, std::string_view host) {
    if (EqualsIgnoringCase(domain, host)) return true;
    if (domain.empty() || domain.front() != '.') return false;
    if (platform::ParseDottedIPv4(host, platform::DottedFieldDigits::OneToThree)) return false;
    const auto firstDot = host.find('.');
    return firstDot != std::string_view::npos && EqualsIgnoringCase(domain, host.substr(firstDot));
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    // Most cookies name the very host they are sent to: no search for those.
    if (EqualsIgnoringCase(text, part)) return true;
    const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                   [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
    return found != text.end() || part.empty();
}

bool MaySend(const Cookie& cookie, std::string_view host, std::string_view requestDirectory, bool overTls) {
    return ContainsIgnoringCase(host, cookie.domain) && requestDirectory.starts_with(cookie.path) &&
           (overTls || !cookie.secure) && !cookie.value.empty();
}

// A CR or LF would end the "Cookie" line early and let the rest pass as
// header lines of the service's choosing; a NUL ends it in many servers.
bool HoldsLineBreakOrNul(std::string_view text) {
    // A loop, not find_first_of, which searches its set once for every byte.
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool MayStore(const SetCookie& cookie) {
    return cookie.name.size() + cookie.value.size() <= CookieStore::kMaxCookieBytes &&
           !HoldsLineBreakOrNul(cookie.name) && !HoldsLineBreakOrNul(cookie.value);
}

bool HasExpired(const Cookie& cookie, TimePoint now) { return cookie.expiry && *cookie.expiry <= now; }

}  // namespace

bool CookieStore::IsOfferedAgain(const Offered& offered, std::string_view setCookieValue, bool isSetCookie2,
                                 std::string_view host) noexcept {
    return offered.known && offered.isSetCookie2 == isSetCookie2 && offered.value == setCookieValue &&
           offered.host == host;
}

void CookieStore::WriteKey(Key& key, std::string_view domain, std::string_view name) {
    // Both without regard to letter case, with a NUL between: a stored name
    // holds none, so no other name and domain give the same key.
    std::string& text = key.text;
    text.resize(name.size() + 1 + domain.size());
    auto out = std::transform(name.begin(), name.end(), text.begin(), AsciiLower);
    *out++ = '\0';
    std::transform(domain.begin(), domain.end(), out, AsciiLower);
    key.hash = std::hash<std::string_view>{}(text);
}

void CookieStore::NoteSet(KeptList::iterator cookie) {
    setOrder_.splice(setOrder_.end(), setOrder_, cookie->whenSet);
    const auto next = std::next(cookie);
    nextOffered_ = next == kept_.end() ? std::nullopt : std::optional(next);
}

void CookieStore::Offer(std::string_view setCookieValue, bool isSetCookie2, std::string_view host, TimePoint now) {
    if (nextOffered_ && IsOfferedAgain((*nextOffered_)->offered, setCookieValue, isSetCookie2, host)) {
        NoteSet(*nextOffered_);
        return;
    }
    const SetCookie read = ReadSetCookie(setCookieValue, isSetCookie2, host);
    // Decided on the text in place: a cookie that is dropped costs no copies and no date.
    if (!DomainFitsHost(read.domain, host) || !MayStore(read)) return;
    const std::optional<TimePoint> expiry = Expiry(read.attributes, now);

    WriteKey(key_, read.domain, read.name);
    const auto found = byKey_.find(key_);
    const bool stored = found != byKey_.end();
    KeptList::iterator position;
    if (stored) {
        position = found->second;
    } else {
        if (kept_.size() >= kMaxCookies) {
            // A cookie that has expired already would only be dropped before the
            // next request; it must not push out one that has not.
            if (expiry && *expiry <= now) return;
            // A full store makes room: the expired cookies go first.
            DropExpired(now);
        }
        if (kept_.size() >= kMaxCookies) {
            position = TakeLeastRecentlySet();
        } else {
            position = kept_.emplace(kept_.end());
            position->whenSet = setOrder_.insert(setOrder_.end(), position);
            position->entry = byKey_.emplace(key_, position).first;
        }
    }
    NoteSet(position);
    // A cookie set again is replaced whole, in its place, its texts written
    // over the old ones' storage. Services mostly set the same cookie again
    // unchanged: then nothing changes.
    Cookie& cookie = position->cookie;
    // Until the cookie and what it was offered in agree again, it is known by no text.
    Offered& offered = position->offered;
    offered.known = false;
    const std::string_view path = read.attributes.path.value_or(std::string_view{});
    if (!stored || cookie.name != read.name || cookie.value != read.value || cookie.path != path ||
        cookie.domain != read.domain || cookie.expiry != expiry || cookie.secure != read.attributes.secure) {
        cookie.name = read.name;
        cookie.value = read.value;
        cookie.path = path;
        cookie.domain = read.domain;
        cookie.expiry = expiry;
        cookie.secure = read.attributes.secure;
        if (expiry) earliestExpiry_ = std::min(earliestExpiry_, *expiry);
        ++changes_;
    }
    // Offered again, this value gives this very cookie again, unless its
    // expiry counts from the moment of the offer.
    if (setCookieValue.size() <= kMaxRememberedOfferBytes && !(read.attributes.maxAge && !read.attributes.expires)) {
        offered.isSetCookie2 = isSetCookie2;
        offered.value.assign(setCookieValue);
        offered.host.assign(host);
        offered.known = true;
    }
}

CookieStore::KeptList::iterator CookieStore::TakeLeastRecentlySet() {
    const KeptList::iterator oldest = setOrder_.front();
    // Its entry is kept, under the new key: no memory is given back and taken again.
    auto entry = byKey_.extract(oldest->entry);
    entry.key() = key_;
    oldest->entry = byKey_.insert(std::move(entry)).position;
    kept_.splice(kept_.end(), kept_, oldest);
    ++changes_;
    return oldest;
}

void CookieStore::DropExpired(TimePoint now) {
    if (now < earliestExpiry_) return;
    earliestExpiry_ = TimePoint::max();
    bool dropped = false;
    for (auto cookie = kept_.begin(); cookie != kept_.end();) {
        if (!HasExpired(cookie->cookie, now)) {
            if (cookie->cookie.expiry) earliestExpiry_ = std::min(earliestExpiry_, *cookie->cookie.expiry);
            ++cookie;
            continue;
        }
        byKey_.erase(cookie->entry);
        setOrder_.erase(cookie->whenSet);
        const bool wasNext = nextOffered_ == cookie;
        cookie = kept_.erase(cookie);
        if (wasNext) nextOffered_ = cookie == kept_.end() ? std::nullopt : std::optional(cookie);
        dropped = true;
    }
    if (dropped) ++changes_;
}

std::vector<Cookie> CookieStore::Cookies() const {
    std::vector<Cookie> cookies;
    cookies.reserve(kept_.size());
    for (const Kept& kept : kept_) cookies.push_back(kept.cookie);
    return cookies;
}

std::string CookieStore::CookieHeaderValue(std::string_view host, std::string_view requestDirectory, bool overTls,
                                           TimePoint now) {
    DropExpired(now);
    if (lastHeader_.changes == changes_ && lastHeader_.overTls == overTls && lastHeader_.host == host &&
        lastHeader_.directory == requestDirectory) {
        return lastHeader_.value;
    }

    std::vector<const Cookie*> chosen;
    chosen.reserve(kept_.size());
    for (const Kept& kept : kept_) {
        if (MaySend(kept.cookie, host, requestDirectory, overTls)) chosen.push_back(&kept.cookie);
    }
    // Among equal paths the store's order stands. Most services give every
    // cookie the same path, and a sort of what is in order already costs
    // as much as any other.
    const auto greaterPathFirst = [](const Cookie* a, const Cookie* b) { return a->path > b->path; };
    if (!std::is_sorted(chosen.begin(), chosen.end(), greaterPathFirst)) {
        std::stable_sort(chosen.begin(), chosen.end(), greaterPathFirst);
    }

    constexpr std::string_view kSeparator = "; ";
    // Written into the last value's storage, which is then the new value's.
    lastHeader_.changes = UINT64_MAX;
    std::string& header = lastHeader_.value;
    header.clear();
    for (const auto* cookie : chosen) {
        const std::size_t separator = header.empty() ? 0 : kSeparator.size();
        // One that does not fit is left out; a smaller one after it may still fit.
        if (header.size() + separator + cookie->name.size() + 1 + cookie->value.size() > kMaxCookieHeaderBytes) {
            continue;
        }
        if (separator != 0) header += kSeparator;
        header += cookie->name;
        header += '=';
        header += cookie->value;
    }
    lastHeader_.host.assign(host);
    lastHeader_.directory.assign(requestDirectory);
    lastHeader_.overTls = overTls;
    lastHeader_.changes = changes_;
    return header;
}

}  // namespace tovrin::net
