#pragma once
// The address services of a list (ServiceList.h) asked one after the other
// within one refresh, on the thread that refreshes: the first that answers
// with an address gives the reply the window shows; one that fails, or whose
// body is not an address (base/IpAddressText.h), hands over to the next.
// With agreement on, the first two that answer with an address must give the
// same one (however each writes it). A service that answered 429 or 503 with a "Retry-After" is
// passed over until the time it named (net/RetryAfter.h), then asked again.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exception.h"

namespace tovrin::app {

// Every service failed: the message has one line for each, in the list's
// order, "<url>: <its failure as its box would say it, on one line>", the
// lines parted by CR LF as a box parts them.
TOVRIN_EXCEPTION_CLASS(EAddressServicesFailed, Exception);
// With agreement on, the first two addresses differ, or only one service
// gave one (the failures of the others follow, one a line).
TOVRIN_EXCEPTION_CLASS(EAddressServicesDisagree, Exception);

// The reply a refresh shows, and the URL (as fetched) of the service that sent it.
struct ServiceAnswer {
    std::string url;
    std::string body;
};

class ServicesInTurn {
public:
    using Clock = std::chrono::system_clock;
    // Fetches one URL's body, or raises as the HTTP client does.
    using Fetch = std::function<std::string(const std::string& url)>;

    // `now` tells the time: of the replies' dates, and of the end of a wait.
    explicit ServicesInTurn(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

    // Asks `services` (usable lines of a list, in its order) in turn through
    // `fetch`. Raises EAddressServicesFailed or EAddressServicesDisagree,
    // or, at once, a failure that no box shows (a fetch cut short because
    // the program ends). A line that is no address service raises as the
    // single service's value would, naming `valueName`.
    [[nodiscard]] ServiceAnswer Ask(const std::vector<std::string>& services, bool mustAgree, const Fetch& fetch,
                                    std::string_view valueName);

    // The text of a disagreement, addresses as the services gave them.
    [[nodiscard]] static std::string DisagreementText(std::string_view firstUrl, std::string_view firstAddress,
                                                      std::string_view secondUrl, std::string_view secondAddress);

private:
    // Forgets the waits that have ended, and those of services no longer listed.
    void ForgetWaits(const std::vector<std::string>& urls, Clock::time_point now);
    // Takes the wait a failed fetch asks for, if any.
    void NoteWait(const std::string& url, Clock::time_point now);

    std::function<Clock::time_point()> now_;
    // By URL: not asked before then. At most one entry per listed service.
    std::map<std::string, Clock::time_point> passedOverUntil_;
};

}  // namespace tovrin::app
