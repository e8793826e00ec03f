// When reported network changes lead to fetches, on a simulated clock: the
// changes come at given times, each fetch takes a given time, and the test
// records when the fetches started.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/NetworkChangeRule.h"

namespace tovrin::app {
namespace {

using namespace std::chrono_literals;
using Clock = NetworkChangeRule::Clock;
using Ms = std::chrono::milliseconds;

// Runs the rule as the program does: a fetch starts when it is due and no
// change comes first; changes during a fetch reach the rule while it runs.
std::vector<Ms> FetchStarts(const std::vector<Ms>& changes, Ms fetchTakes) {
    const Clock::time_point zero{};
    NetworkChangeRule rule;
    std::vector<Ms> starts;
    std::size_t next = 0;
    for (;;) {
        const auto due = rule.Due();
        if (next < changes.size() && (!due || zero + changes[next] < *due)) {
            rule.Changed(zero + changes[next++]);
            continue;
        }
        if (!due) break;
        const Ms start = std::chrono::duration_cast<Ms>(*due - zero);
        starts.push_back(start);
        rule.FetchStarted();
        EXPECT_FALSE(rule.Due()) << "nothing is due while a fetch runs";
        for (; next < changes.size() && changes[next] < start + fetchTakes; ++next) {
            rule.Changed(zero + changes[next]);
            EXPECT_FALSE(rule.Due()) << "a change during a fetch waits for its end";
        }
        rule.FetchEnded(zero + start + fetchTakes);
    }
    return starts;
}

TEST(NetworkChangeRuleTest, ChangesLeadToOneFetchAfterSettlingAndNoneCloserThanTheRest) {
    static_assert(kNetworkSettlingDelay == 2s && kNetworkRestPeriod == 10s, "the table is written for these");
    const struct {
        const char* what;
        std::vector<Ms> changes;
        Ms fetchTakes;
        std::vector<Ms> starts;
    } cases[] = {
        {"no change, no fetch", {}, 100ms, {}},
        {"one change", {0ms}, 100ms, {2000ms}},
        {"a burst: one fetch, settled from its first change", {0ms, 5ms, 300ms, 1999ms}, 100ms, {2000ms}},
        {"a change just after the fetch waits out the rest", {0ms, 2050ms}, 100ms, {2000ms, 12100ms}},
        {"changes all through the rest period: one more fetch", {0ms, 3000ms, 5000ms, 8000ms, 11000ms}, 100ms,
         {2000ms, 12100ms}},
        {"a change during a fetch: one fetch after it and its rest", {0ms, 3000ms, 4000ms}, 5000ms, {2000ms, 17000ms}},
        {"a change after the rest settles as the first did", {0ms, 60000ms}, 100ms, {2000ms, 62000ms}},
        {"a network that never settles: one fetch per rest period",
         {0ms, 1000ms, 2000ms, 3000ms, 4000ms, 5000ms, 6000ms, 7000ms, 8000ms, 9000ms, 10000ms, 11000ms, 12000ms,
          13000ms, 14000ms, 15000ms, 16000ms, 17000ms, 18000ms, 19000ms, 20000ms, 21000ms, 22000ms, 23000ms},
         100ms, {2000ms, 12100ms, 22200ms, 32300ms}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FetchStarts(c.changes, c.fetchTakes), c.starts);
    }
}

}  // namespace
}  // namespace tovrin::app
