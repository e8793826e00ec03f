#include "net/CookieStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// One piece of a value cut at ";": trimmed, and split at its first "="
// (without one, all of it is the name and there is no value).
struct Piece {
    std::string_view whole;
    std::string_view name;
    std::string_view value;
};

// The pieces of a value, taken one at a time where they lie; empty ones included.
class Pieces {
public:
    explicit Pieces(std::string_view text) noexcept : rest_(text) {}
    // The next piece; false once every piece has been taken.
    bool Next(Piece& piece) noexcept {
        if (done_) return false;
        const std::size_t end = rest_.find(';');
        // Trimming takes only blanks and control characters, never the "=".
        piece.whole = Trim(rest_.substr(0, end));
        if (end == std::string_view::npos) {
            done_ = true;
        } else {
            rest_.remove_prefix(end + 1);
        }
        const std::size_t equals = piece.whole.find('=');
        piece.name = piece.whole.substr(0, equals);
        piece.value = equals == std::string_view::npos ? std::string_view() : piece.whole.substr(equals + 1);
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
    Piece piece;
    while (pieces.Next(piece)) {
        const auto name = Trim(piece.name);
        const auto value = Trim(piece.value);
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

// The seconds of a "Max-Age" that decides the expiry, which then counts
// from the moment of the offer. One that is not a number, or is below 0,
// gives no expiry.
std::optional<std::int32_t> MaxAgeSeconds(const Attributes& attributes) {
    if (attributes.expires || !attributes.maxAge) return std::nullopt;
    const auto seconds = ParseWholeNumber(*attributes.maxAge);
    if (seconds && *seconds >= 0) return seconds;
    return std::nullopt;
}

std::optional<TimePoint> Expiry(const Attributes& attributes, TimePoint now) {
    if (attributes.expires) return ParseCookieDate(*attributes.expires).value_or(kLongPast);
    if (const auto seconds = MaxAgeSeconds(attributes)) return AddSeconds(now, *seconds);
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
    Piece first;
    (void)pieces.Next(first);  // there is always a first piece, if empty
    SetCookie read;
    read.name = first.name;
    read.value = first.value;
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

// The hash of a cookie's key: its name and its domain, both lowered, read
// eight bytes a step where they are: no key text is ever written.
class KeyHasher {
public:
    KeyHasher& Add(std::string_view text) noexcept {
        std::size_t i = 0;
        for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
            std::uint64_t block = 0;
            std::memcpy(&block, text.data() + i, sizeof block);
            Mix(text_detail::AsciiLowerBlock(block));
        }
        // The last few bytes one at a time: a copy of a length known only
        // now would cost a call.
        std::uint64_t tail = 0;
        for (std::size_t shift = 0; i < text.size(); ++i, shift += 8) {
            tail |= std::uint64_t{static_cast<unsigned char>(text[i])} << shift;
        }
        // The length goes in with the last block: "ab" then "c" and "a" then "bc" differ.
        Mix(text_detail::AsciiLowerBlock(tail) ^ (static_cast<std::uint64_t>(text.size()) << 56));
        return *this;
    }
    [[nodiscard]] std::size_t Value() const noexcept {
        // The table picks buckets by the low bits: every bit of the state reaches them.
        std::uint64_t h = state_;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h);
    }

private:
    void Mix(std::uint64_t block) noexcept {
        state_ = (state_ ^ block) * 0x9e3779b97f4a7c15ULL;
        state_ ^= state_ >> 29;
    }
    std::uint64_t state_ = 0x243f6a8885a308d3ULL;
};

std::size_t KeyHashOf(std::string_view name, std::string_view domain) noexcept {
    return KeyHasher().Add(name).Add(domain).Value();
}

// Where `part` lies in `text`, which holds it unless it is empty.
std::size_t OffsetIn(std::string_view text, std::string_view part) noexcept {
    return part.empty() ? 0 : static_cast<std::size_t>(part.data() - text.data());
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

bool HasExpired(const std::optional<TimePoint>& expiry, TimePoint now) { return expiry && *expiry <= now; }

}  // namespace

bool CookieStore::KeyEqual::operator()(const Key& a, const Key& b) const noexcept {
    return a.kept == b.kept || (a.hash == b.hash && EqualsIgnoringCase(a.kept->Text(a.kept->name), b.kept->Text(b.kept->name)) &&
                                EqualsIgnoringCase(a.kept->Text(a.kept->domain), b.kept->Text(b.kept->domain)));
}

bool CookieStore::KeyEqual::operator()(const Probe& a, const Key& b) const noexcept {
    return a.hash == b.hash && EqualsIgnoringCase(a.name, b.kept->Text(b.kept->name)) &&
           EqualsIgnoringCase(a.domain, b.kept->Text(b.kept->domain));
}

Cookie CookieStore::Kept::AsCookie() const {
    return Cookie{std::string(Text(name)), std::string(Text(value)), std::string(Text(path)),
                  std::string(Text(domain)), expiry, secure};
}

bool CookieStore::IsOfferedAgain(const Kept& kept, std::string_view setCookieValue,
                                 bool isSetCookie2) const noexcept {
    return kept.offerSize != 0 && kept.offerIsSetCookie2 == isSetCookie2 && kept.offerHost == offerHostNumber_ &&
           std::string_view(kept.text).substr(0, kept.offerSize) == setCookieValue;
}

void CookieStore::NoteOfferHost(std::string_view host) {
    // Asked at every offer, mostly with the host of the one before.
    if (offerHostNumber_ != 0 && offerHost_.size() == host.size() &&
        (host.empty() || std::memcmp(offerHost_.data(), host.data(), host.size()) == 0)) {
        return;
    }
    offerHost_.assign(host);
    ++offerHostNumber_;
}

void CookieStore::LinkLastSet(Kept& kept) noexcept {
    kept.setBefore = mostRecentlySet_;
    kept.setAfter = nullptr;
    (mostRecentlySet_ != nullptr ? mostRecentlySet_->setAfter : leastRecentlySet_) = &kept;
    mostRecentlySet_ = &kept;
}

void CookieStore::UnlinkSet(Kept& kept) noexcept {
    (kept.setBefore != nullptr ? kept.setBefore->setAfter : leastRecentlySet_) = kept.setAfter;
    (kept.setAfter != nullptr ? kept.setAfter->setBefore : mostRecentlySet_) = kept.setBefore;
}

void CookieStore::NoteSet(KeptList::iterator cookie) {
    cookie->setStamp = ++setStamps_;
    if (&*cookie != mostRecentlySet_) {
        UnlinkSet(*cookie);
        LinkLastSet(*cookie);
    }
    const auto next = std::next(cookie);
    nextOffered_ = next == kept_.end() ? std::nullopt : std::optional(next);
}

bool CookieStore::RepeatsLastReply(const std::vector<OfferedValue>& values, std::string_view host,
                                   TimePoint now) const noexcept {
    // Taken again, the same values would give the same store, but for what
    // depends on the time: cookies that expire, and expiries counted from the
    // offer (a clock set back could let in a cookie refused before).
    if (!lastReply_.known || lastReply_.mutations != mutations_ || now < lastReply_.at || now >= earliestExpiry_ ||
        lastReply_.values.size() != values.size() || lastReply_.host != host) {
        return false;
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto [size, isSetCookie2] = lastReply_.values[i];
        const std::string_view value = values[i].value;
        if (value.size() != size || values[i].isSetCookie2 != isSetCookie2 ||
            (size != 0 && std::memcmp(lastReply_.text.data() + at, value.data(), size) != 0)) {
            return false;
        }
        at += size;
    }
    return true;
}

void CookieStore::NoteLastReply(const std::vector<OfferedValue>& values, std::string_view host, TimePoint now,
                                std::uint64_t setStampBefore) {
    lastReply_.known = false;
    std::size_t bytes = 0;
    for (const OfferedValue& value : values) bytes += value.value.size();
    if (bytes > kMaxRememberedReplyBytes) return;
    lastReply_.text.clear();
    lastReply_.values.clear();
    for (const OfferedValue& value : values) {
        lastReply_.text += value.value;
        lastReply_.values.emplace_back(value.value.size(), value.isSetCookie2);
    }
    lastReply_.host.assign(host);
    lastReply_.at = now;
    lastReply_.countedFromOffer.clear();
    for (Kept& kept : kept_) {
        if (kept.setStamp > setStampBefore && kept.offerMaxAge) lastReply_.countedFromOffer.push_back(&kept);
    }
    lastReply_.mutations = mutations_;
    lastReply_.known = true;
}

void CookieStore::OfferAll(const std::vector<OfferedValue>& values, std::string_view host, TimePoint now) {
    if (values.empty()) return;
    if (RepeatsLastReply(values, host, now)) {
        for (Kept* kept : lastReply_.countedFromOffer) {
            kept->expiry = AddSeconds(now, *kept->offerMaxAge);
            NoteExpiry(*kept->expiry);
        }
        return;
    }
    lastReply_.known = false;
    const std::uint64_t setStampBefore = setStamps_;
    for (const OfferedValue& value : values) Offer(value.value, value.isSetCookie2, host, now);
    NoteLastReply(values, host, now, setStampBefore);
}

void CookieStore::Offer(std::string_view setCookieValue, bool isSetCookie2, std::string_view host, TimePoint now) {
    ++mutations_;
    NoteOfferHost(host);
    if (nextOffered_ && IsOfferedAgain(**nextOffered_, setCookieValue, isSetCookie2)) {
        Kept& kept = **nextOffered_;
        NoteSet(*nextOffered_);
        if (kept.offerMaxAge) {
            kept.expiry = AddSeconds(now, *kept.offerMaxAge);
            NoteExpiry(*kept.expiry);
        }
        return;
    }
    const SetCookie read = ReadSetCookie(setCookieValue, isSetCookie2, host);
    // Decided on the text in place: a cookie that is dropped costs no copies and no date.
    // A cookie that names no domain is its host's, which always fits.
    if ((read.attributes.domain && !DomainFitsHost(read.domain, host)) || !MayStore(read)) return;
    const std::optional<TimePoint> expiry = Expiry(read.attributes, now);

    const Probe probe{read.name, read.domain, KeyHashOf(read.name, read.domain)};
    const auto found = byKey_.find(probe);
    const bool stored = found != byKey_.end();
    KeptList::iterator position;
    // The entry of the cookie that makes room, kept for the new one: no
    // memory is given back and taken again.
    ByKey::node_type entry;
    if (stored) {
        position = found->kept;
    } else {
        if (kept_.size() >= kMaxCookies) {
            // A cookie that has expired already would only be dropped before the
            // next request; it must not push out one that has not.
            if (expiry && *expiry <= now) return;
            // A full store makes room: the expired cookies go first.
            DropExpired(now);
        }
        if (kept_.size() >= kMaxCookies) {
            // The least recently set cookie moves to the end of the store's
            // order, and its place goes to the new one.
            position = leastRecentlySet_->entry->kept;
            entry = byKey_.extract(position->entry);
            kept_.splice(kept_.end(), kept_, position);
        } else {
            position = kept_.emplace(kept_.end());
            LinkLastSet(*position);
        }
        ++changes_;
    }
    NoteSet(position);
    Kept& kept = *position;
    const std::string_view path = read.attributes.path.value_or(std::string_view{});
    // A cookie set again is replaced whole, in its place. Services mostly
    // set the same cookie again unchanged: then the value is the same.
    if (stored && (kept.Text(kept.name) != read.name || kept.Text(kept.value) != read.value ||
                   kept.Text(kept.path) != path || kept.Text(kept.domain) != read.domain ||
                   kept.secure != read.attributes.secure)) {
        ++changes_;
    }
    kept.expiry = expiry;
    kept.secure = read.attributes.secure;
    if (expiry) NoteExpiry(*expiry);
    // The texts are written over the old ones' storage: the offer itself
    // where it is remembered (its pieces lie in it), else the pieces one
    // after another; then the host where it is the domain.
    std::string& text = kept.text;
    const bool remembered = !setCookieValue.empty() && setCookieValue.size() <= kMaxRememberedOfferBytes;
    if (remembered) {
        text.assign(setCookieValue);
        kept.name = {OffsetIn(setCookieValue, read.name), read.name.size()};
        kept.value = {OffsetIn(setCookieValue, read.value), read.value.size()};
        kept.path = {OffsetIn(setCookieValue, path), path.size()};
    } else {
        text.clear();
        const auto append = [&text](std::string_view part) {
            const Span span{text.size(), part.size()};
            text += part;
            return span;
        };
        kept.name = append(read.name);
        kept.value = append(read.value);
        kept.path = append(path);
    }
    if (read.attributes.domain) {
        kept.domain = remembered ? Span{OffsetIn(setCookieValue, read.domain), read.domain.size()}
                                 : Span{text.size(), read.domain.size()};
        if (!remembered) text += read.domain;
    } else {
        kept.domain = {text.size(), host.size()};
        text += host;
    }
    // Offered again, this value gives this very cookie again, its expiry
    // counted afresh where a "Max-Age" counts it from the offer.
    kept.offerSize = remembered ? setCookieValue.size() : 0;
    kept.offerIsSetCookie2 = isSetCookie2;
    kept.offerHost = offerHostNumber_;
    kept.offerMaxAge = MaxAgeSeconds(read.attributes);

    if (!stored) {
        if (entry) {
            entry.value().hash = probe.hash;
            position->entry = byKey_.insert(std::move(entry)).position;
        } else {
            position->entry = byKey_.insert(Key{probe.hash, position}).first;
        }
    }
}

void CookieStore::DropExpired(TimePoint now) {
    if (now < earliestExpiry_) return;
    earliestExpiry_ = TimePoint::max();
    bool dropped = false;
    for (auto cookie = kept_.begin(); cookie != kept_.end();) {
        if (!HasExpired(cookie->expiry, now)) {
            if (cookie->expiry) NoteExpiry(*cookie->expiry);
            ++cookie;
            continue;
        }
        byKey_.erase(cookie->entry);
        UnlinkSet(*cookie);
        const bool wasNext = nextOffered_ == cookie;
        cookie = kept_.erase(cookie);
        if (wasNext) nextOffered_ = cookie == kept_.end() ? std::nullopt : std::optional(cookie);
        dropped = true;
    }
    if (dropped) {
        ++changes_;
        ++mutations_;
    }
}

std::vector<Cookie> CookieStore::Cookies() const {
    std::vector<Cookie> cookies;
    cookies.reserve(kept_.size());
    for (const Kept& kept : kept_) cookies.push_back(kept.AsCookie());
    return cookies;
}

bool CookieStore::MaySend(const Kept& kept, std::string_view host, std::string_view requestDirectory, bool overTls) {
    return ContainsIgnoringCase(host, kept.Text(kept.domain)) && requestDirectory.starts_with(kept.Text(kept.path)) &&
           (overTls || !kept.secure) && kept.value.size != 0;
}

std::string CookieStore::CookieHeaderValue(std::string_view host, std::string_view requestDirectory, bool overTls,
                                           TimePoint now) {
    DropExpired(now);
    if (lastHeader_.changes == changes_ && lastHeader_.overTls == overTls && lastHeader_.host == host &&
        lastHeader_.directory == requestDirectory) {
        return lastHeader_.value;
    }

    std::vector<const Kept*> chosen;
    chosen.reserve(kept_.size());
    for (const Kept& kept : kept_) {
        if (MaySend(kept, host, requestDirectory, overTls)) chosen.push_back(&kept);
    }
    // Among equal paths the store's order stands. Most services give every
    // cookie the same path, and a sort of what is in order already costs
    // as much as any other.
    const auto greaterPathFirst = [](const Kept* a, const Kept* b) {
        const std::string_view pathA = a->Text(a->path);
        const std::string_view pathB = b->Text(b->path);
        // Most paths are equal, and most of those one short text: told by its first byte.
        if (pathA.size() == pathB.size() && (pathA.empty() || (pathA[0] == pathB[0] && pathA == pathB))) return false;
        return pathA > pathB;
    };
    if (!std::is_sorted(chosen.begin(), chosen.end(), greaterPathFirst)) {
        std::stable_sort(chosen.begin(), chosen.end(), greaterPathFirst);
    }

    constexpr std::string_view kSeparator = "; ";
    // Written into the last value's storage, which is then the new value's.
    lastHeader_.changes = UINT64_MAX;
    std::string& header = lastHeader_.value;
    header.clear();
    for (const Kept* kept : chosen) {
        const std::string_view name = kept->Text(kept->name);
        const std::string_view value = kept->Text(kept->value);
        const std::size_t separator = header.empty() ? 0 : kSeparator.size();
        // One that does not fit is left out; a smaller one after it may still fit.
        if (header.size() + separator + name.size() + 1 + value.size() > kMaxCookieHeaderBytes) continue;
        if (separator != 0) header += kSeparator;
        if (kept->value.at == kept->name.at + name.size() + 1 && kept->text[kept->name.at + name.size()] == '=') {
            // As it was offered, "name=value" lies in one piece.
            header.append(kept->text, kept->name.at, name.size() + 1 + value.size());
        } else {
            header += name;
            header += '=';
            header += value;
        }
    }
    lastHeader_.host.assign(host);
    lastHeader_.directory.assign(requestDirectory);
    lastHeader_.overTls = overTls;
    lastHeader_.changes = changes_;
    return header;
}

}  // namespace tovrin::net
