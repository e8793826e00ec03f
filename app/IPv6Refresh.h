#pragma once
// The IPv6 address beside the window's IPv4 one, for the tray and the
// notices: the same address page fetched from the IPv6 address service
// (ServiceHost6, or the services of ServiceHosts6 in turn), over IPv6, by an HTTP client and connection of its own.
// Its replies never reach the window and its failures never open a box.
#include <chrono>
#include <optional>
#include <string>

#include "app/ServiceHostChoice.h"
#include "app/ServicesInTurn.h"
#include "net/IdHTTP.h"

namespace tovrin::app {

struct IPv6Outcome {
    // The body, as the window would show it, when the fetch succeeded.
    std::optional<std::string> reply;
    // What went wrong, as its box would tell it: the fetch's failure, or a
    // problem with ServiceHost6 found while the address still came. None for
    // a fetch that a termination request cut short.
    std::optional<std::string> failure;
    // The URL of the service that answered; when none did, the service's
    // value as the settings name it.
    std::string service;
};

class IPv6Refresh {
public:
    // A fetch ends this long after it began, its connect included: a broken
    // IPv6 path, common as it is, holds the window a few seconds at most.
    static constexpr std::chrono::milliseconds kWholeFetchLimit{3000};

    // With `useSystemProxy`, through the proxy the system names, as the IPv4
    // fetch; with `servicesMustAgree`, listed services (ServiceHosts6) must
    // agree as the IPv4 ones must.
    explicit IPv6Refresh(ServiceHostSource serviceHost, bool useSystemProxy = false, bool servicesMustAgree = false);

    // One fetch of the address page, within kWholeFetchLimit besides the
    // IPv4 fetch's limits, and ended by a termination request as it is.
    [[nodiscard]] IPv6Outcome Fetch() noexcept;
    // From the next fetch on.
    void SetUsesSystemProxy(bool on) noexcept { useSystemProxy_ = on; }
    void SetServicesMustAgree(bool on) noexcept { servicesMustAgree_ = on; }
    // The URL, as fetched, of the service whose reply came last; empty before one came.
    [[nodiscard]] const std::string& AnsweringService() const noexcept { return answeringService_; }

private:
    ServiceHostSource serviceHost_;
    bool useSystemProxy_;
    bool servicesMustAgree_;
    ServicesInTurn listed_;
    std::string answeringService_;
    net::TIdHTTP http_;
};

}  // namespace tovrin::app
