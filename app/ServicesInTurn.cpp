/*
 * Asks address services one after another until one gives an IP address or, when they must agree,
 * until a second address can be compared with the first. Ask collects a line for each service that
 * fails or is skipped, and raises the lines only when the round ends without a result. The waits
 * that busy services ask for are kept in passedOverUntil_ by URL and outlast the call: NoteWait
 * enters them, and ForgetWaits clears them out at the start of the next round.
 */
#include "app/ServicesInTurn.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "app/AddressPage.h"
#include "app/ChangeNotice.h"
#include "app/ErrorDisplay.h"
#include "app/StaleMark.h"
#include "base/IpAddressText.h"
#include "net/IdExceptions.h"
#include "net/RetryAfter.h"
#include "net/transport/LiteralAddress.h"

namespace tovrin::app {
namespace {

constexpr std::string_view kLineBreak = "\r\n";
// The replies of a busy service that say how long to leave it alone.
constexpr int kStatusTooManyRequests = 429;
constexpr int kStatusServiceUnavailable = 503;

std::string FailureLine(std::string_view url, std::string_view text) {
    return std::string(url) + ": " + std::string(text);
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += kLineBreak;
        text += line;
    }
    return text;
}

struct Address {
    std::string url;
    std::string address;  // an IP address text, blanks cut
    std::string body;
};

// Two address texts (both IsIpAddressText) for the same address: an IPv6
// address may be written in more than one way ("2001:DB8:0::1", "2001:db8::1").
bool SameAddress(std::string_view a, std::string_view b) noexcept {
    if (a == b) return true;
    const auto a6 = platform::LiteralIPv6Address(a);
    const auto b6 = platform::LiteralIPv6Address(b);
    // When only one of the two reads as IPv6 they differ, and the IPv4 reading below is not tried.
    if (a6 || b6) return a6 && b6 && *a6 == *b6;
    const auto a4 = platform::LiteralAddress(a);
    const auto b4 = platform::LiteralAddress(b);
    // Differently written texts that cannot be read as addresses count as different, so a doubt
    // ends as a disagreement and not as a false match.
    return a4 && b4 && *a4 == *b4;
}

}  // namespace

std::string ServicesInTurn::DisagreementText(std::string_view firstUrl, std::string_view firstAddress,
                                             std::string_view secondUrl, std::string_view secondAddress) {
    return "The address services disagree: " + std::string(firstUrl) + " says " + std::string(firstAddress) + ", " +
           std::string(secondUrl) + " says " + std::string(secondAddress);
}

ServiceAnswer ServicesInTurn::Ask(const std::vector<std::string>& services, bool mustAgree, const Fetch& fetch,
                                  std::string_view valueName) {
    std::vector<std::string> urls;
    urls.reserve(services.size());
    // All URLs are built before the first fetch, so an entry that makes AddressPageUrl raise ends
    // the call with nothing asked.
    for (const std::string& service : services) urls.push_back(AddressPageUrl(service, valueName));
    ForgetWaits(urls, now_());

    std::vector<std::string> failures;
    std::optional<Address> first;
    for (const std::string& url : urls) {
        // Read anew for each service, as the fetches before it take time and a wait may have run
        // out meanwhile.
        const Clock::time_point now = now_();
        if (const auto waiting = passedOverUntil_.find(url); waiting != passedOverUntil_.end() && now < waiting->second) {
            // Rounded up, so that 200 ms left reads as "1 s more" and not as 0.
            const auto left = std::chrono::ceil<std::chrono::seconds>(waiting->second - now).count();
            failures.push_back(FailureLine(url, "Passed over for " + std::to_string(left) +
                                                    " s more, as its Retry-After asked."));
            continue;
        }
        std::string body;
        try {
            body = fetch(url);
        } catch (...) {
            const std::optional<std::string> text = ErrorBoxTextOf(std::current_exception());
            // A fetch cut short because the program ends: nothing more is asked.
            if (!text) throw;
            // Must be called inside this handler, because NoteWait gets at the failure through
            // std::current_exception. The clock is read again so that the wait runs from the
            // reply, not from before the fetch.
            NoteWait(url, now_());
            failures.push_back(FailureLine(url, OnOneLine(*text)));
            continue;
        }
        const std::string_view address = AddressIn(body);
        // A reply without an address counts as a failure and the next service is asked, but no
        // wait is noted for it.
        if (!platform::IsIpAddressText(address)) {
            failures.push_back(FailureLine(url, ErrorBoxText(kNotAnAddressTitle)));
            continue;
        }
        if (!mustAgree) return {url, std::move(body)};
        if (!first) {
            // The braces are evaluated left to right, so the address is copied before the body it
            // was taken from is moved away.
            first = Address{url, std::string(address), std::move(body)};
            continue;
        }
        // The first two addresses settle it, with no third service to break a tie. If A answers, B
        // fails and C answers, A and C are compared.
        if (!SameAddress(address, first->address)) throw EAddressServicesDisagree(DisagreementText(first->url, first->address, url, address));
        // Of two that agree, the first one's reply is given, in its own spelling.
        return {std::move(first->url), std::move(first->body)};
    }
    // `first` is set only when agreement is asked for, so this is the case of a single address
    // that found no partner.
    if (first) {
        std::vector<std::string> lines{"Only " + first->url + " answered with an address (" + first->address +
                                       "), and no second service agreed:"};
        lines.insert(lines.end(), failures.begin(), failures.end());
        throw EAddressServicesDisagree(Lines(lines));
    }
    throw EAddressServicesFailed(Lines(failures));
}

// Dropping unlisted URLs keeps the map no larger than the list. A service left out for one round
// and then listed again is asked at once.
void ServicesInTurn::ForgetWaits(const std::vector<std::string>& urls, Clock::time_point now) {
    std::erase_if(passedOverUntil_, [&](const auto& entry) {
        return entry.second <= now || std::find(urls.begin(), urls.end(), entry.first) == urls.end();
    });
}

void ServicesInTurn::NoteWait(const std::string& url, Clock::time_point now) {
    try {
        // Rethrown only to sort the failure by its type. Nothing leaves this function, since Ask
        // reports the failure itself.
        std::rethrow_exception(std::current_exception());
    } catch (const net::EIdHTTPProtocolException& e) {
        // Other failures, such as a 404 or a timeout, set no wait, and the service is asked again
        // in the next round.
        if (e.ErrorCode() != kStatusTooManyRequests && e.ErrorCode() != kStatusServiceUnavailable) return;
        const auto wait = net::RetryAfterDelay(e.RetryAfter(), now);
        // A delay of 120 seconds noted at 12:00:00 passes the service over until 12:02:00, and at
        // that very moment it may be asked again.
        if (wait && wait->count() > 0) passedOverUntil_[url] = now + *wait;
    } catch (...) {
    }
}

}  // namespace tovrin::app
