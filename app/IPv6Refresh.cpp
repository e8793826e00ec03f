#include "app/IPv6Refresh.h"

#include <exception>
#include <utility>

#include "app/AddressPage.h"
#include "app/ErrorDisplay.h"
#include "app/ServiceHost.h"
#include "app/SystemProxyUse.h"
#include "net/transport/Transport.h"

namespace tovrin::app {

IPv6Refresh::IPv6Refresh(ServiceHostSource serviceHost, bool useSystemProxy)
    : serviceHost_(std::move(serviceHost)),
      useSystemProxy_(useSystemProxy),
      http_(platform::TcpTransportFactory(), platform::AddressFamily::IPv6, net::FetchLimits{.whole = kWholeFetchLimit}) {}

IPv6Outcome IPv6Refresh::Fetch() noexcept {
    try {
        const ServiceHostChoice service = serviceHost_();
        IPv6Outcome outcome;
        outcome.service = service.host;
        try {
            http_.PinCertificate(PinFor(service));
            const std::string url = AddressPageUrl(service.host, kServiceHost6Value);
            outcome.service = url;
            http_.ThroughProxy(ProxyForFetch(useSystemProxy_, url));
            outcome.reply = http_.Get(url);
        } catch (...) {
            outcome.failure = ErrorBoxTextOf(std::current_exception());
            return outcome;
        }
        if (service.failure) outcome.failure = ErrorBoxTextOf(service.failure);
        return outcome;
    } catch (...) {
        // Not even the failure's text could be made (no memory): nothing to show.
        return {};
    }
}

}  // namespace tovrin::app
