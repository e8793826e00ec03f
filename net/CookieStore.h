#pragma once
// The HTTP client's cookies: kept in memory for the whole run, filled from the
// "Set-cookie" and "Set-cookie2" lines of every reply and turned into the
// "Cookie" line of every request. Nothing here does any I/O.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tovrin::net {

struct Cookie {
    std::string name;
    std::string value;
    std::string path;
    std::string domain;
    std::optional<std::chrono::system_clock::time_point> expiry;  // none: lasts until the program ends
    bool secure = false;

    friend bool operator==(const Cookie&, const Cookie&) = default;
};

class CookieStore {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // The table of keys is made for the most cookies kept at once: never
    // rebuilt, it keeps every cookie's place in it (see Kept::entry).
    CookieStore() { byKey_.reserve(kMaxCookies); }
    // Moved, a store's lists take their cookies along; a copy's would still
    // point into the original.
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;
    CookieStore(CookieStore&&) = default;
    CookieStore& operator=(CookieStore&&) = default;

    // No real address service needs more; a hostile one must not grow the
    // store without end. A full store makes room for a new cookie rather than
    // refusing it, so a service that keeps naming new cookies goes on working.
    static constexpr std::size_t kMaxCookies = 300;
    // A cookie whose name and value together are longer is ignored, as
    // browsers do: it would be sent back with every request.
    static constexpr std::size_t kMaxCookieBytes = 4096;
    // The longest "Cookie" line a request carries, name and ": " included:
    // nginx and Apache refuse a request with a longer header line (400) by
    // default, and folding it onto more lines is no way out, as HTTP/1.1
    // (RFC 9112, section 5.2) forbids folding in requests.
    static constexpr std::size_t kMaxCookieLineBytes = 8190;
    // So the most bytes of cookies one request carries, the "Cookie" value:
    // room for two cookies of nearly the largest size kept, or dozens of
    // ordinary ones.
    static constexpr std::size_t kMaxCookieHeaderBytes = kMaxCookieLineBytes - std::string_view("Cookie: ").size();
    // The longest "Set-cookie" value remembered to know the cookie again by
    // (see Kept::offerSize): ordinary ones are far shorter, and a longer one is
    // simply taken apart again, so that what the store keeps stays small.
    static constexpr std::size_t kMaxRememberedOfferBytes = 512;

    // Takes one "Set-cookie" (or, with isSetCookie2, "Set-cookie2") value
    // received from host at now. A cookie whose domain does not fit the host,
    // whose name and value pass kMaxCookieBytes, or whose name or value holds
    // a CR, LF or NUL (it would split the request head) is dropped; one with
    // the domain and name of a stored cookie replaces it. A new cookie in a
    // full store takes the place of the expired ones, or else of the one set
    // least recently. Raises EConvertError for a "Port" member that is not a
    // number; nothing of that value is stored then.
    void Offer(std::string_view setCookieValue, bool isSetCookie2, std::string_view host, TimePoint now);

    // One "Set-cookie" (or "Set-cookie2") value of a reply.
    struct OfferedValue {
        std::string_view value;
        bool isSetCookie2 = false;
    };
    // Takes a reply's values from host at now, as Offer would take them one
    // after the other, stopping at the first that raises. A reply whose
    // values repeat the last reply's (taken here) byte for byte, with nothing
    // else changed in the store since and no cookie expired, leaves the store
    // as the last one left it, each "Max-Age" counted afresh: that costs a
    // comparison of the values and no taking apart.
    void OfferAll(const std::vector<OfferedValue>& values, std::string_view host, TimePoint now);

    // Drops the cookies that have expired by now, then gives the "Cookie" value
    // for a request to host whose directory is requestDirectory: the cookies
    // that may go there, greatest path first, or empty text when none may.
    // A "Secure" cookie goes only over an encrypted exchange (overTls).
    // Cookies that would take the value past kMaxCookieHeaderBytes are left out.
    [[nodiscard]] std::string CookieHeaderValue(std::string_view host, std::string_view requestDirectory,
                                                bool overTls, TimePoint now);

    // The cookies held, in the store's order: the order in which each was
    // first stored (a cookie set again keeps its place).
    [[nodiscard]] std::vector<Cookie> Cookies() const;

private:
    // Where one of a kept cookie's texts lies in its `text`.
    struct Span {
        std::size_t at = 0;
        std::size_t size = 0;
    };
    struct Kept;
    using KeptList = std::list<Kept>;
    // A cookie is known by its domain and name, both without regard to
    // letter case. The table holds no text of its own: its keys are the
    // cookies' hashes, compared by the texts the cookies hold, so a lookup
    // builds no key and a cookie that makes room keeps its entry.
    struct Key {
        std::size_t hash = 0;
        KeptList::iterator kept;
    };
    // What a lookup brings: the name and domain read in place, and their hash.
    struct Probe {
        std::string_view name;
        std::string_view domain;
        std::size_t hash = 0;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const Key& key) const noexcept { return key.hash; }
        std::size_t operator()(const Probe& probe) const noexcept { return probe.hash; }
    };
    struct KeyEqual {
        using is_transparent = void;
        bool operator()(const Key& a, const Key& b) const noexcept;
        bool operator()(const Probe& a, const Key& b) const noexcept;
        bool operator()(const Key& a, const Probe& b) const noexcept { return (*this)(b, a); }
    };
    using ByKey = std::unordered_set<Key, KeyHash, KeyEqual>;
    struct Kept {
        // The cookie's texts in one string, written over in place when it
        // changes: the value it was offered in, where that is remembered (see
        // offerSize), then the host when the offer named no domain.
        std::string text;
        Span name;
        Span value;
        Span path;
        Span domain;
        std::optional<TimePoint> expiry;
        bool secure = false;
        // What the cookie was last offered in. Services set their cookies in
        // the same order at every reply, mostly unchanged: an offer that
        // repeats the one of the cookie after the last one set changes
        // nothing but when the cookie was set (and the expiry of a "Max-Age"
        // counted from then), and needs no taking apart and no lookup.
        // Until the cookie and its offer agree again, offerSize is 0.
        std::size_t offerSize = 0;  // the offer is text's first offerSize bytes
        bool offerIsSetCookie2 = false;
        std::uint64_t offerHost = 0;  // the number offerHost_ had then
        // The offer's "Max-Age", when the expiry counts from the moment of the offer.
        std::optional<std::int32_t> offerMaxAge;
        // Its neighbours in the order of setting, from the least to the most
        // recently set; none at either end.
        std::uint64_t setStamp = 0;  // setStamps_ when it was last set
        Kept* setBefore = nullptr;
        Kept* setAfter = nullptr;
        ByKey::iterator entry;  // its place in byKey_, which knows its place in kept_

        [[nodiscard]] std::string_view Text(Span span) const noexcept { return {text.data() + span.at, span.size}; }
        [[nodiscard]] Cookie AsCookie() const;
    };
    [[nodiscard]] bool IsOfferedAgain(const Kept& kept, std::string_view setCookieValue,
                                      bool isSetCookie2) const noexcept;
    // The number the host of the offers goes by while it stays the same.
    void NoteOfferHost(std::string_view host);
    void NoteSet(KeptList::iterator cookie);
    void LinkLastSet(Kept& kept) noexcept;
    void UnlinkSet(Kept& kept) noexcept;
    void NoteExpiry(TimePoint expiry) noexcept { earliestExpiry_ = std::min(earliestExpiry_, expiry); }
    void DropExpired(TimePoint now);
    [[nodiscard]] static bool MaySend(const Kept& kept, std::string_view host, std::string_view requestDirectory,
                                      bool overTls);

    // Lists keep every cookie where it is: a cookie leaves from anywhere,
    // and one that makes room moves to the end, in a constant number of
    // steps and without copying any other. The order of setting is linked
    // through the cookies themselves: a cookie set again moves to its end in
    // a few steps, and a new one needs no node of its own there.
    KeptList kept_;  // in the store's order
    Kept* leastRecentlySet_ = nullptr;
    Kept* mostRecentlySet_ = nullptr;
    ByKey byKey_;
    // The host the last offer came from, and the number it goes by.
    std::string offerHost_;
    std::uint64_t offerHostNumber_ = 0;
    // The cookie after the one last set: its offer most likely comes next.
    // Never the list's end, which a move of the store would leave behind.
    std::optional<KeptList::iterator> nextOffered_;
    // No cookie expires before this: until then there is nothing to drop.
    TimePoint earliestExpiry_ = TimePoint::max();
    // Counts the cookies set, so that those a reply set are known by it.
    std::uint64_t setStamps_ = 0;
    // Counts every change to the store, when cookies were set included.
    std::uint64_t mutations_ = 0;
    // The values of the last reply taken by OfferAll, and what the store was then.
    struct LastReply {
        bool known = false;
        std::uint64_t mutations = 0;  // mutations_ once they were taken
        TimePoint at;
        // The cookies they set whose expiry counts from the offer: while
        // nothing else changes in the store, they stay where they are.
        std::vector<Kept*> countedFromOffer;
        std::string host;
        std::string text;  // the values one after another
        std::vector<std::pair<std::size_t, bool>> values;  // the size of each, and whether Set-cookie2
    };
    [[nodiscard]] bool RepeatsLastReply(const std::vector<OfferedValue>& values, std::string_view host,
                                        TimePoint now) const noexcept;
    void NoteLastReply(const std::vector<OfferedValue>& values, std::string_view host, TimePoint now,
                       std::uint64_t setStampBefore);
    // The most bytes of values remembered: a reply whose values pass it is
    // simply taken again.
    static constexpr std::size_t kMaxRememberedReplyBytes = 64 * 1024;
    LastReply lastReply_;
    // Counts the changes to what the "Cookie" value is made of: which
    // cookies are held, in what order, and their texts. Neither when a
    // cookie was set nor its expiry counts (a cookie that expires is dropped,
    // which counts), so the value stays the same while this does.
    std::uint64_t changes_ = 0;
    // The last "Cookie" value given, for the request it was given for.
    struct LastHeader {
        std::uint64_t changes = UINT64_MAX;
        bool overTls = false;
        std::string host;
        std::string directory;
        std::string value;
    };
    LastHeader lastHeader_;
};

}  // namespace tovrin::net
