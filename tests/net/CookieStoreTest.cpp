#include "net/CookieStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "net/IdExceptions.h"
#include "base/TextTrim.h"
#include "base/Exception.h"

namespace tovrin::net {

void PrintTo(const Cookie& cookie, std::ostream* out) {
    *out << "{" << cookie.name << "=" << cookie.value << ", path '" << cookie.path << "', domain '" << cookie.domain
         << "', " << (cookie.expiry ? "expiry " + std::to_string(cookie.expiry->time_since_epoch().count()) : "no expiry")
         << (cookie.secure ? ", secure}" : "}");
}

namespace {

using namespace std::chrono_literals;
using TimePoint = CookieStore::TimePoint;

constexpr const char* kHost = "www.example.com";
const TimePoint kNow = std::chrono::sys_days{std::chrono::June / 15 / 2024} + 12h;

// Offers each value as a "Set-cookie" line from kHost at kNow.
CookieStore StoreWith(const std::vector<std::string>& setCookies) {
    CookieStore store;
    for (const auto& value : setCookies) store.Offer(value, false, kHost, kNow);
    return store;
}

struct ReadCase {
    std::string setCookie;
    Cookie expected;
};

TEST(CookieStoreTest, ReadsNameValueAndAttributes) {
    const ReadCase cases[] = {
        {"a=1", {"a", "1", "", kHost, std::nullopt, false}},
        {"a", {"a", "", "", kHost, std::nullopt, false}},
        {"a=", {"a", "", "", kHost, std::nullopt, false}},
        {"a=b=c", {"a", "b=c", "", kHost, std::nullopt, false}},
        {"  a=1  ;  PATH=/x  ", {"a", "1", "/x", kHost, std::nullopt, false}},
        {"a=1; path = /x ; domain = .example.com ", {"a", "1", "/x", ".example.com", std::nullopt, false}},
        {"a=1; Path=/x; path=/y", {"a", "1", "/y", kHost, std::nullopt, false}},  // the last one counts
        {"a=1; SeCuRe", {"a", "1", "", kHost, std::nullopt, true}},
        {"a=1; secure=no", {"a", "1", "", kHost, std::nullopt, true}},           // only the name counts
        {"a=1; Domain=.EXAMPLE.com", {"a", "1", "", ".EXAMPLE.com", std::nullopt, false}},
        {"a=1;;; path=/p;", {"a", "1", "/p", kHost, std::nullopt, false}},
        {"a=1; pathway=/x; securely; domains=x.org", {"a", "1", "", kHost, std::nullopt, false}},
        {"a=1; Version=1; Comment=hi; CommentURL=\"http://x/\"; Discard; Port=\"80,x\"",
         {"a", "1", "", kHost, std::nullopt, false}},  // Port is not read from "Set-cookie"
        {"a b = 1 2", {"a b ", " 1 2", "", kHost, std::nullopt, false}},  // name and value go back as sent
        {"", {"", "", "", kHost, std::nullopt, false}},
        // Past the length up to which an offer is remembered, its pieces are kept one by one.
        {"x=1; path=/p; domain=.example.com; comment=" + std::string(600, 'c'),
         {"x", "1", "/p", ".example.com", std::nullopt, false}},
        {" " + std::string(600, 'n') + " = v ; path=/q",
         {std::string(600, 'n') + " ", " v", "/q", kHost, std::nullopt, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setCookie);
        const auto store = StoreWith({c.setCookie});
        ASSERT_EQ(store.Cookies().size(), 1u);
        EXPECT_EQ(store.Cookies().front(), c.expected);
    }
}

struct ExpiryCase {
    const char* setCookie;
    std::optional<TimePoint> expected;
};

TEST(CookieStoreTest, TakesExpiryFromExpiresOrMaxAge) {
    const TimePoint nov6_2044 = std::chrono::sys_days{std::chrono::November / 6 / 2044} + 8h + 49min + 37s;
    const ExpiryCase cases[] = {
        {"a=1", std::nullopt},
        {"a=1; max-age=60", kNow + 60s},
        {"a=1; MAX-AGE=0", kNow},
        {"a=1; max-age=-1", std::nullopt},
        {"a=1; max-age=soon", std::nullopt},
        {"a=1; max-age=$10", kNow + 16s},  // the program's one whole-number parse reads hexadecimal too
        {"a=1; expires=Sun, 06 Nov 2044 08:49:37 GMT", nov6_2044},
        {"a=1; Expires=Sunday, 06-Nov-44 08:49:37 GMT", nov6_2044},
        {"a=1; expires=Sun, 06 Nov 2044 08:49:37 GMT; max-age=5", nov6_2044},  // EXPIRES wins
        {"a=1; max-age=5; expires=Sun, 06 Nov 2044 08:49:37 GMT", nov6_2044},
        {"a=1; max-age=5; expires=next week", TimePoint::min()},               // unreadable: long past
        {"a=1; expires=", TimePoint::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setCookie);
        const auto store = StoreWith({c.setCookie});
        ASSERT_EQ(store.Cookies().size(), 1u);
        EXPECT_EQ(store.Cookies().front().expiry, c.expected);
    }
}

TEST(CookieStoreTest, MaxAgeNearTheClocksEndStopsThere) {
    CookieStore store;
    store.Offer("a=1; max-age=2147483647", false, kHost, TimePoint::max() - 1s);
    ASSERT_EQ(store.Cookies().size(), 1u);
    EXPECT_EQ(store.Cookies().front().expiry, TimePoint::max());
}

TEST(CookieStoreTest, SentCookieIsRemovedBeforeTheNextRequestOnceMaxAgeZeroArrives) {
    CookieStore store;
    store.Offer("a=1; path=/", false, kHost, kNow);
    EXPECT_EQ(store.CookieHeaderValue(kHost, "/", false, kNow + 1s), "a=1");
    EXPECT_EQ(store.CookieHeaderValue(kHost, "/", false, kNow + 2s), "a=1");  // still there for every later request

    store.Offer("a=1; path=/; MAX-AGE=0", false, kHost, kNow + 3s);
    EXPECT_EQ(store.CookieHeaderValue(kHost, "/", false, kNow + 3s), "");
    EXPECT_TRUE(store.Cookies().empty());
}

struct RemovalCase {
    const char* setCookie;
    TimePoint requestTime;
    bool kept;
};

TEST(CookieStoreTest, RemovesCookiesWhoseExpiryHasPassed) {
    const RemovalCase cases[] = {
        {"a=1; max-age=60", kNow + 59s, true},
        {"a=1; max-age=60", kNow + 60s, false},  // expiry reached counts as passed
        {"a=1; max-age=60", kNow + 61s, false},
        {"a=1; expires=Sun, 06 Nov 1994 08:49:37 GMT", kNow, false},
        {"a=1; expires=Sun, 06 Nov 2094 08:49:37 GMT", kNow, true},
        {"a=1; expires=soon", kNow, false},
        {"a=1", TimePoint::max(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setCookie);
        auto store = StoreWith({c.setCookie});
        EXPECT_EQ(store.CookieHeaderValue(kHost, "/", false, c.requestTime), c.kept ? "a=1" : "");
        EXPECT_EQ(store.Cookies().size(), c.kept ? 1u : 0u);
    }
}

TEST(CookieStoreTest, SameDomainAndNameReplaceTheWholeCookieInItsPlace) {
    auto store = StoreWith({"a=1", "b=2; path=/old; secure; max-age=60", "c=3"});
    store.Offer("B=20", false, "WWW.EXAMPLE.COM", kNow);

    ASSERT_EQ(store.Cookies().size(), 3u);
    EXPECT_EQ(store.Cookies()[0].name, "a");
    EXPECT_EQ(store.Cookies()[1], (Cookie{"B", "20", "", "WWW.EXAMPLE.COM", std::nullopt, false}));
    EXPECT_EQ(store.Cookies()[2].name, "c");
    EXPECT_EQ(store.CookieHeaderValue(kHost, "/", false, kNow), "a=1; B=20; c=3");
}

TEST(CookieStoreTest, SameNameForAnotherDomainIsAnotherCookie) {
    auto store = StoreWith({"a=1", "a=2; domain=.example.com", "a=3; domain=.EXAMPLE.COM"});
    ASSERT_EQ(store.Cookies().size(), 2u);
    EXPECT_EQ(store.Cookies()[0].value, "1");
    EXPECT_EQ(store.Cookies()[1], (Cookie{"a", "3", "", ".EXAMPLE.COM", std::nullopt, false}));
}

struct DomainCase {
    const char* host;
    const char* setCookie;
    bool stored;
};

TEST(CookieStoreTest, StoresOnlyCookiesWhoseDomainFitsTheHost) {
    const DomainCase cases[] = {
        {"www.example.com", "a=1", true},
        {"www.example.com", "a=1; domain=www.example.com", true},
        {"www.example.com", "a=1; domain=WWW.Example.COM", true},
        {"www.example.com", "a=1; domain=.example.com", true},
        {"www.example.com", "a=1; domain=.EXAMPLE.com", true},
        {"www.example.com", "a=1; domain=example.com", false},  // parent domain needs its leading dot
        {"www.example.com", "a=1; domain=.com", false},         // only the domain right above the host
        {"a.b.example.com", "a=1; domain=.example.com", false},
        {"www.example.com", "a=1; domain=.www.example.com", false},
        {"www.example.com", "a=1; domain=other.org", false},
        {"www.example.com", "a=1; domain=.other.com", false},
        {"www.example.com", "a=1; domain=", false},
        {"www.example.com", "a=1; domain=.", false},
        {"example", "a=1; domain=.example", false},              // a host without dots has nothing above it
        {"192.168.0.1", "a=1", true},
        {"192.168.0.1", "a=1; domain=192.168.0.1", true},
        {"192.168.0.1", "a=1; domain=.168.0.1", false},         // a numeric host has no parent domain
        {"10.0.0.1", "a=1; domain=.0.0.1", false},
        {"999.168.0.1", "a=1; domain=.168.0.1", true},          // not an IPv4 address, so a name
        {"1.2.3.4.example", "a=1; domain=.2.3.4.example", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " <- " + c.setCookie);
        CookieStore store;
        store.Offer(c.setCookie, false, c.host, kNow);
        EXPECT_EQ(store.Cookies().size(), c.stored ? 1u : 0u);
        // Whatever is stored from a host goes back to it.
        EXPECT_EQ(store.CookieHeaderValue(c.host, "/", false, kNow), c.stored ? "a=1" : "");
    }
}

struct SendCase {
    const char* description;
    std::vector<std::string> setCookies;  // all from kHost
    const char* requestHost;
    const char* requestDirectory;
    const char* expected;
};

TEST(CookieStoreTest, ChoosesAndOrdersTheCookiesToSend) {
    const SendCase cases[] = {
        {"nothing stored", {}, kHost, "/", ""},
        {"name=value joined by '; '", {"a=1", "b=2"}, kHost, "/", "a=1; b=2"},
        {"secure is not sent over plain HTTP", {"s=1; secure", "a=1"}, kHost, "/", "a=1"},
        {"empty value is never sent", {"e=", "f", "a=1"}, kHost, "/", "a=1"},
        {"path / fits the directory /", {"a=1; path=/"}, kHost, "/", "a=1"},
        {"a deeper path does not fit /", {"a=1; path=/docs"}, kHost, "/", ""},
        {"path is compared with its letter case", {"a=1; path=/Docs"}, kHost, "/docs/", ""},
        {"greater path first, empty last",
         {"r=1; path=/", "n=2", "d=3; path=/a/b", "m=4; path=/a"},
         kHost,
         "/a/b/",
         "d=3; m=4; r=1; n=2"},
        {"equal paths keep the store's order",
         {"x=1; path=/", "y=2; path=/", "z=3; path=/", "y=4; path=/"},
         kHost,
         "/",
         "x=1; y=4; z=3"},
        {"host cookie stays with its host", {"a=1"}, "api.example.com", "/", ""},
        {"domain cookie goes to its siblings", {"a=1; domain=.example.com"}, "api.example.com", "/", "a=1"},
        {"domain found within the host ignoring case", {"a=1; domain=.example.com"}, "API.EXAMPLE.COM", "/", "a=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        auto store = StoreWith(c.setCookies);
        EXPECT_EQ(store.CookieHeaderValue(c.requestHost, c.requestDirectory, false, kNow), c.expected);
    }
}

// As browsers and curl do: a "Secure" cookie goes over TLS and never over
// plain HTTP, whichever way the last request went.
TEST(CookieStoreTest, SecureCookiesGoOnlyOverTls) {
    auto store = StoreWith({"a=1", "s=2; secure", "t=3; SECURE; path=/"});
    EXPECT_EQ(store.CookieHeaderValue(kHost, "/", true, kNow), "t=3; a=1; s=2");
    EXPECT_EQ(store.CookieHeaderValue(kHost, "/", false, kNow), "a=1");
    EXPECT_EQ(store.CookieHeaderValue(kHost, "/", true, kNow), "t=3; a=1; s=2");
    store.Offer("s=2", false, kHost, kNow);  // no longer secure
    EXPECT_EQ(store.CookieHeaderValue(kHost, "/", false, kNow), "a=1; s=2");
}

// The value of one request is kept for the next; every change to what the
// store holds, and every other request, must give a new one.
TEST(CookieStoreTest, CookieValueFollowsEveryChangeBetweenRequests) {
    struct Case {
        const char* description;
        std::vector<std::string> between;  // set from kHost between the two requests
        TimePoint secondAt;
        const char* secondHost;
        const char* secondDirectory;
        const char* expected;  // the second request's value
    };
    const Case cases[] = {
        {"nothing changed", {}, kNow, kHost, "/", "a=1; b=2; t=3"},
        {"the same cookies set again unchanged", {"b=2", "a=1"}, kNow, kHost, "/", "a=1; b=2; t=3"},
        {"a value changed", {"b=9"}, kNow, kHost, "/", "a=1; b=9; t=3"},
        {"only the letter case of a name changed", {"B=2"}, kNow, kHost, "/", "a=1; B=2; t=3"},
        {"a path changed", {"a=1; path=/x"}, kNow, kHost, "/", "b=2; t=3"},
        {"made secure", {"b=2; secure"}, kNow, kHost, "/", "a=1; t=3"},
        {"a cookie added", {"c=4"}, kNow, kHost, "/", "a=1; b=2; t=3; c=4"},
        {"a cookie removed by max-age 0", {"a=1; max-age=0"}, kNow + 1s, kHost, "/", "b=2; t=3"},
        {"a cookie's time ran out", {}, kNow + 61s, kHost, "/", "a=1; b=2"},
        {"only an expiry moved later", {"t=3; max-age=120"}, kNow + 61s, kHost, "/", "a=1; b=2; t=3"},
        {"an expiry given where there was none, run out", {"a=1; max-age=30"}, kNow + 31s, kHost, "/", "b=2; t=3"},
        {"another host", {}, kNow, "other.org", "/", ""},
        {"another directory", {"d=5; path=/docs"}, kNow, kHost, "/docs/", "d=5; a=1; b=2; t=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        auto store = StoreWith({"a=1", "b=2", "t=3; max-age=60"});
        ASSERT_EQ(store.CookieHeaderValue(kHost, "/", false, kNow), "a=1; b=2; t=3");
        for (const auto& value : c.between) store.Offer(value, false, kHost, kNow);
        EXPECT_EQ(store.CookieHeaderValue(c.secondHost, c.secondDirectory, false, c.secondAt), c.expected);
    }
}

TEST(CookieStoreTest, EqualPathsKeepTheStoresOrderInALongList) {
    // Long enough that a sort that is not stable would show it.
    std::vector<std::string> setCookies;
    std::string rootFirst;
    std::string emptyAfter;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "c" + std::to_string(i);
        const bool root = i % 3 != 0;
        setCookies.push_back(name + "=v" + (root ? "; path=/" : ""));
        std::string& part = root ? rootFirst : emptyAfter;
        part += (part.empty() ? "" : "; ") + name + "=v";
    }
    auto store = StoreWith(setCookies);
    EXPECT_EQ(store.CookieHeaderValue(kHost, "/", false, kNow), rootFirst + "; " + emptyAfter);
}

struct PortCase {
    const char* setCookie2;
    const char* badMember;  // nullptr when the list reads
};

TEST(CookieStoreTest, Cookie2PortMembersMustBeNumbers) {
    const PortCase cases[] = {
        {"a=1; Port=\"80,8080\"", nullptr},
        {"a=1; port=\"80, 8080\"", nullptr},  // leading blanks are part of a number
        {"a=1; Port=80", nullptr},
        {"a=1; Port", nullptr},
        {"a=1; Port=\"\"", nullptr},
        {"a=1; Port=\"80,http\"", "http"},
        {"a=1; PORT=\"8o\"", "8o"},
        {"a=1; Port=\"80 ,81\"", "80 "},
        {"a=1; Port=\"80,\"", ""},
        {"a=1; Port=\"99999999999\"", "99999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setCookie2);
        CookieStore store;
        if (c.badMember == nullptr) {
            store.Offer(c.setCookie2, true, kHost, kNow);
            EXPECT_EQ(store.Cookies().size(), 1u);
            continue;
        }
        try {
            store.Offer(c.setCookie2, true, kHost, kNow);
            ADD_FAILURE() << "no EConvertError";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(c.badMember) + "' is not a valid integer value");
            EXPECT_STREQ(e.ClassName(), "EConvertError");
        }
        EXPECT_TRUE(store.Cookies().empty());
        // The same value as a "Set-cookie" line knows no Port and is stored.
        store.Offer(c.setCookie2, false, kHost, kNow);
        EXPECT_EQ(store.Cookies().size(), 1u);
    }
}

std::string Named(std::size_t i) { return "c" + std::to_string(i); }

// A store of kMaxCookies cookies c0, c1, ... set in that order, all sendable.
CookieStore FullStore() {
    CookieStore store;
    for (std::size_t i = 0; i < CookieStore::kMaxCookies; ++i) store.Offer(Named(i) + "=v", false, kHost, kNow);
    return store;
}

bool Holds(const CookieStore& store, const std::string& name) {
    const auto& cookies = store.Cookies();
    return std::any_of(cookies.begin(), cookies.end(), [&](const Cookie& c) { return c.name == name; });
}

// A reply's values taken together leave the store as the same values offered
// one after another do, at every reply: also when a reply repeats the last one
// and is known again, whatever changed between the two.
TEST(CookieStoreTest, AReplysValuesTakenTogetherActAsOffersOneByOne) {
    using Values = std::vector<std::pair<std::string, bool>>;  // each value, and whether Set-cookie2
    const auto many = [](std::size_t count, const std::string& attributes) {
        Values values;
        for (std::size_t i = 0; i < count; ++i) values.emplace_back(Named(i) + "=v" + std::to_string(i) + attributes, false);
        return values;
    };
    struct Reply {
        Values values;
        std::chrono::seconds after = 0s;  // from kNow
        std::string host = kHost;
        const char* offeredBefore = nullptr;  // a value offered on its own before the reply
        bool raises = false;
    };
    struct Case {
        const char* what;
        std::vector<Reply> replies;
    };
    const Values two = {{"a=1; path=/", false}, {"b=2; max-age=60", false}};
    const Values expiring = {{"a=1", false}, {"b=2; expires=Sat, 15 Jun 2024 12:00:30 GMT", false}};
    // 301 cookies, the last one expiring 30 seconds on: a full store takes it in place of another, or
    // refuses it once it has expired.
    Values pastTheCapExpiring = many(300, "");
    pastTheCapExpiring.emplace_back("x=1; expires=Sat, 15 Jun 2024 12:00:30 GMT", false);
    const Case cases[] = {
        {"the same reply again and again, max-age counted from each", {{two}, {two, 30s}, {two, 90s}, {two, 200s}}},
        {"300 cookies each time, with a max-age", {{many(300, "; Max-Age=100")}, {many(300, "; Max-Age=100"), 50s},
                                                   {many(300, "; Max-Age=100"), 149s}}},
        {"900 cookies each time, past the cap", {{many(900, "; Path=/")}, {many(900, "; Path=/"), 1s}}},
        {"a cookie expires between two replies", {{expiring}, {expiring, 10s}, {expiring, 40s}, {expiring, 50s}}},
        {"past the cap, a cookie expires between two replies",
         {{pastTheCapExpiring}, {pastTheCapExpiring, 10s}, {pastTheCapExpiring, 40s}}},
        {"past the cap, the clock set back to before a refused cookie expired",
         {{pastTheCapExpiring, 40s}, {pastTheCapExpiring, 20s}}},
        {"another host between", {{two}, {two, 0s, "other.example.com"}, {two}}},
        {"a cookie offered on its own between", {{two}, {two, 0s, kHost, "b=3"}, {two, 1s}, {two, 2s, kHost, "c=1"}}},
        {"the same cookie twice in one reply", {{{{"a=1", false}, {"a=2", false}}}, {{{"a=1", false}, {"a=2", false}}, 1s}}},
        {"a value that raises stops the reply there",
         {{{{"a=1", false}, {"b=2; Port=\"x\"", true}, {"c=3", true}}, 0s, kHost, nullptr, true},
          {{{"a=1", false}, {"b=2; Port=\"x\"", true}, {"c=3", true}}, 1s, kHost, nullptr, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CookieStore together;
        CookieStore oneByOne;
        for (std::size_t r = 0; r < c.replies.size(); ++r) {
            SCOPED_TRACE(r);
            const Reply& reply = c.replies[r];
            const TimePoint at = kNow + reply.after;
            if (reply.offeredBefore != nullptr) {
                together.Offer(reply.offeredBefore, false, kHost, at);
                oneByOne.Offer(reply.offeredBefore, false, kHost, at);
            }
            std::vector<CookieStore::OfferedValue> values;
            for (const auto& [value, isSetCookie2] : reply.values) values.push_back({value, isSetCookie2});
            const auto takeTogether = [&] { together.OfferAll(values, reply.host, at); };
            const auto takeOneByOne = [&] {
                for (const auto& [value, isSetCookie2] : reply.values) oneByOne.Offer(value, isSetCookie2, reply.host, at);
            };
            if (reply.raises) {
                EXPECT_THROW(takeTogether(), EConvertError);
                EXPECT_THROW(takeOneByOne(), EConvertError);
            } else {
                takeTogether();
                takeOneByOne();
            }
            EXPECT_EQ(together.Cookies(), oneByOne.Cookies());
            // A request after each reply, as in a refresh, five seconds on.
            EXPECT_EQ(together.CookieHeaderValue(kHost, "/", false, at + 5s),
                      oneByOne.CookieHeaderValue(kHost, "/", false, at + 5s));
            EXPECT_EQ(together.Cookies(), oneByOne.Cookies());
        }
    }
}

TEST(CookieStoreTest, FullStoreMakesRoomForEveryNewCookie) {
    auto store = FullStore();
    ASSERT_EQ(store.Cookies().size(), 300u);

    // A service that names a new cookie at each of many refreshes keeps working.
    for (std::size_t i = 0; i < 2 * CookieStore::kMaxCookies; ++i) {
        EXPECT_NO_THROW(store.Offer("rotating" + std::to_string(i) + "=v", false, kHost, kNow));
        ASSERT_EQ(store.Cookies().size(), 300u);
        EXPECT_TRUE(Holds(store, "rotating" + std::to_string(i)));
    }
    EXPECT_FALSE(Holds(store, "c0"));
    EXPECT_TRUE(Holds(store, "rotating599"));
    EXPECT_TRUE(Holds(store, "rotating300"));
    EXPECT_FALSE(Holds(store, "rotating299"));
}

TEST(CookieStoreTest, FullStoreDropsTheExpiredFirstThenTheLeastRecentlySet) {
    auto store = FullStore();
    store.Offer("c0=again", false, kHost, kNow);  // set anew: now c1 is the least recently set
    store.Offer("newcomer=v", false, kHost, kNow);
    EXPECT_TRUE(Holds(store, "c0"));
    EXPECT_FALSE(Holds(store, "c1"));
    EXPECT_TRUE(Holds(store, "newcomer"));

    // Two cookies that expire a minute on; past that, they go before c2 does.
    store.Offer("c150=v; max-age=60", false, kHost, kNow);
    store.Offer("c151=v; max-age=60", false, kHost, kNow);
    store.Offer("late=v", false, kHost, kNow + 61s);
    EXPECT_EQ(store.Cookies().size(), 299u);
    EXPECT_FALSE(Holds(store, "c150"));
    EXPECT_FALSE(Holds(store, "c151"));
    EXPECT_TRUE(Holds(store, "c2"));
    EXPECT_TRUE(Holds(store, "late"));
}

TEST(CookieStoreTest, FullStoreIgnoresANewCookieThatHasExpiredAlready) {
    for (const char* setCookie : {"gone=v; max-age=0", "gone=v; expires=Thu, 01 Jan 1970 00:00:00 GMT",
                                  "gone=v; expires=never"}) {
        SCOPED_TRACE(setCookie);
        auto store = FullStore();
        store.Offer(setCookie, false, kHost, kNow);
        EXPECT_EQ(store.Cookies().size(), 300u);
        EXPECT_TRUE(Holds(store, "c0"));
        EXPECT_FALSE(Holds(store, "gone"));
    }
}

TEST(CookieStoreTest, FullStoreStillReplacesInPlace) {
    auto store = FullStore();
    store.Offer("C7=new", false, kHost, kNow);
    EXPECT_EQ(store.Cookies()[7].value, "new");
    EXPECT_EQ(store.Cookies().front().name, "c0");
    store.Offer("x=1; domain=other.org", false, kHost, kNow);  // dropped, so it takes no room
    EXPECT_TRUE(Holds(store, "c0"));
}

// Every way the store's positions shift (expired cookies dropped before a
// request, the least recently set pushed out of a full store), after which a
// cookie set again under its name in other letter case must still replace
// the one stored, in its place, and never be stored twice.
TEST(CookieStoreTest, ReplacingFindsEveryCookieAfterThePositionsShift) {
    struct Case {
        const char* name;
        void (*shift)(CookieStore& store);
        std::size_t left;  // cookies stored after the shift
    };
    const Case cases[] = {
        {"nothing shifted", [](CookieStore&) {}, 300},
        {"expired cookies dropped before a request",
         [](CookieStore& store) {
             for (std::size_t i = 0; i < 300; i += 3) store.Offer(Named(i) + "=v; max-age=1", false, kHost, kNow);
             (void)store.CookieHeaderValue(kHost, "/", false, kNow + 2s);
         },
         200},
        {"the least recently set pushed out by newcomers",
         [](CookieStore& store) {
             for (int i = 0; i < 50; ++i) store.Offer("new" + std::to_string(i) + "=v", false, kHost, kNow);
         },
         300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = FullStore();
        c.shift(store);
        ASSERT_EQ(store.Cookies().size(), c.left);
        const std::vector<Cookie> before = store.Cookies();
        for (const Cookie& cookie : before) {
            std::string upper = cookie.name;
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            store.Offer(upper + "=again", false, kHost, kNow + 3s);
        }
        ASSERT_EQ(store.Cookies().size(), c.left) << "a cookie set again was stored twice";
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_TRUE(EqualsIgnoringCase(store.Cookies()[i].name, before[i].name)) << "position " << i;
            EXPECT_EQ(store.Cookies()[i].value, "again") << "position " << i;
        }
    }
}

// A service sets its cookies in the same order at every reply, mostly
// unchanged; the store knows such a repeat by its text alone. Each case is a
// run of offers in which a repeat of some earlier text must still be taken
// as what it says now: the store ends as the offers tell, cookie by cookie.
TEST(CookieStoreTest, ARepeatedOfferIsTakenAsWhatItSaysNow) {
    struct Offer {
        const char* value;
        const char* host = kHost;
        bool isSetCookie2 = false;
        std::chrono::seconds after = 0s;  // from kNow
    };
    struct Case {
        const char* what;
        std::vector<Offer> offers;
        std::vector<Cookie> expected;
        bool lastRaises = false;
    };
    const std::string other = "other.example.com";
    const Case cases[] = {
        {"the same offers again change nothing",
         {{"a=1; path=/"}, {"b=2"}, {"a=1; path=/"}, {"b=2"}},
         {{"a", "1", "/", kHost, std::nullopt, false}, {"b", "2", "", kHost, std::nullopt, false}}},
        {"a cookie set to another value and back takes the first value again",
         {{"a=1"}, {"b=1"}, {"a=1"}, {"b=2"}, {"a=1"}, {"b=1"}},
         {{"a", "1", "", kHost, std::nullopt, false}, {"b", "1", "", kHost, std::nullopt, false}}},
        {"max-age counts from each offer of the same text",
         {{"z=1"}, {"a=1; max-age=60"}, {"z=1", kHost, false, 50s}, {"a=1; max-age=60", kHost, false, 50s}},
         {{"z", "1", "", kHost, std::nullopt, false}, {"a", "1", "", kHost, kNow + 110s, false}}},
        {"a max-age counted afresh outlasts the expiry it had before",
         {{"z=1"}, {"a=1; max-age=60"}, {"z=1", kHost, false, 50s}, {"a=1; max-age=60", kHost, false, 50s},
          {"z=1", kHost, false, 100s}},
         {{"z", "1", "", kHost, std::nullopt, false}, {"a", "1", "", kHost, kNow + 110s, false}}},
        {"the same text from another host sets that host's cookie",
         {{"z=1"}, {"a=1"}, {"z=1"}, {"a=1", "other.example.com"}},
         {{"z", "1", "", kHost, std::nullopt, false},
          {"a", "1", "", kHost, std::nullopt, false},
          {"a", "1", "", other, std::nullopt, false}}},
        {"the same text as Set-cookie2 has its Port members read",
         {{"z=1"}, {"a=1; Port=\"x\""}, {"z=1"}, {"a=1; Port=\"x\"", kHost, true}},
         {{"z", "1", "", kHost, std::nullopt, false}, {"a", "1", "", kHost, std::nullopt, false}},
         true},
        {"once expired cookies are dropped, each text is still known for its own cookie",
         {{"z=1"}, {"a=1; expires=Sat, 15 Jun 2024 12:00:30 GMT"}, {"b=1"}, {"z=1", kHost, false, 60s},
          {"a=1; expires=Sat, 15 Jun 2024 12:00:30 GMT", kHost, false, 60s}},
         {{"z", "1", "", kHost, std::nullopt, false},
          {"b", "1", "", kHost, std::nullopt, false},
          {"a", "1", "", kHost, kNow + 30s, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CookieStore store;
        for (std::size_t i = 0; i < c.offers.size(); ++i) {
            const Offer& offer = c.offers[i];
            // Each offer after the first comes with a request between, as in a refresh.
            (void)store.CookieHeaderValue(offer.host, "/", false, kNow + offer.after);
            const auto take = [&] { store.Offer(offer.value, offer.isSetCookie2, offer.host, kNow + offer.after); };
            if (c.lastRaises && i + 1 == c.offers.size()) {
                EXPECT_THROW(take(), EConvertError);
            } else {
                take();
            }
        }
        EXPECT_EQ(store.Cookies(), c.expected);
    }
}

// A cookie is known by its domain and name together, letter case ignored,
// and by nothing less: two pairs that run into the same text stay apart.
TEST(CookieStoreTest, DomainAndNameTogetherTellCookiesApart) {
    CookieStore store;
    store.Offer("ca=1", false, "b", kNow);
    store.Offer("c=2", false, "ab", kNow);
    store.Offer("C=3", false, "AB", kNow);
    ASSERT_EQ(store.Cookies().size(), 2u);
    EXPECT_EQ(store.Cookies()[0], (Cookie{"ca", "1", "", "b", std::nullopt, false}));
    EXPECT_EQ(store.Cookies()[1], (Cookie{"C", "3", "", "AB", std::nullopt, false}));
}

struct SizeCase {
    const char* description;
    std::size_t nameBytes;
    std::size_t valueBytes;
    bool stored;
};

TEST(CookieStoreTest, IgnoresCookiesOverTheSizeLimit) {
    const SizeCase cases[] = {
        {"name and value of exactly 4096 bytes", 1, 4095, true},
        {"one byte more", 1, 4096, false},
        {"a long name counts as well", 4000, 96, true},
        {"a long name one byte over", 4000, 97, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const std::string name(c.nameBytes, 'n');
        const std::string value(c.valueBytes, 'v');
        auto store = StoreWith({name + "=old"});
        store.Offer(name + "=" + value, false, kHost, kNow);
        ASSERT_EQ(store.Cookies().size(), 1u);
        // An ignored cookie does not replace the one stored under its name either.
        EXPECT_EQ(store.Cookies().front().value, c.stored ? value : "old");
    }
}

TEST(CookieStoreTest, IgnoresCookiesThatWouldSplitTheRequestHead) {
    const std::string cases[] = {
        "a=x\ry", "a=x\ny", "a=x\r\ny", std::string("a=x\0y", 5),
        "a\rb=1", std::string("a\0=1", 4),
    };
    for (const auto& setCookie : cases) {
        SCOPED_TRACE(testing::PrintToString(setCookie));
        auto store = StoreWith({"a=old", setCookie});
        EXPECT_EQ(store.CookieHeaderValue(kHost, "/", false, kNow), "a=old");
    }
    // Other control characters and bytes above 127 go back as sent; a line
    // break at the end is trimmed away with the blanks.
    auto store = StoreWith({"a=x\ty\x7f\xff\r"});
    EXPECT_EQ(store.CookieHeaderValue(kHost, "/", false, kNow), "a=x\ty\x7f\xff");
}

TEST(CookieStoreTest, CookieValueStaysWithinItsLimitLeavingOutWhatDoesNotFit) {
    // A cookie of 4097 bytes ("a=" and 4095 bytes), one of 4083 and a
    // separator fill exactly 8182 bytes, a "Cookie" line of 8190.
    const std::string full(4095, 'v');
    const std::string shorter(4081, 'w');
    auto store = StoreWith({"a=" + full, "d=" + shorter});
    const std::string fits = "a=" + full + "; d=" + shorter;
    ASSERT_EQ(fits.size(), CookieStore::kMaxCookieHeaderBytes);
    ASSERT_EQ(("Cookie: " + fits).size(), CookieStore::kMaxCookieLineBytes);
    EXPECT_EQ(store.CookieHeaderValue(kHost, "/", false, kNow), fits);

    // One byte more leaves d out, but a small cookie after it still goes.
    store.Offer("d=" + shorter + "w", false, kHost, kNow);
    store.Offer("e=1", false, kHost, kNow);
    EXPECT_EQ(store.CookieHeaderValue(kHost, "/", false, kNow), "a=" + full + "; e=1");

    // However many large cookies are stored, the value stays bounded.
    CookieStore big;
    for (std::size_t i = 0; i < CookieStore::kMaxCookies; ++i) big.Offer(Named(i) + "=" + full, false, kHost, kNow);
    EXPECT_LE(big.CookieHeaderValue(kHost, "/", false, kNow).size(), CookieStore::kMaxCookieHeaderBytes);
}

}  // namespace
}  // namespace tovrin::net
