#include "app/IPv6Refresh.h"

#include <exception>
#include <utility>

#include "app/AddressPage.h"
#include "app/ErrorDisplay.h"
#include "app/ServiceHost.h"
#include "app/SystemProxyUse.h"
#include "net/transport/Transport.h"

namespace tovrin::app {

IPv6Refresh::IPv6Refresh(ServiceHostSource serviceHost, bool useSystemProxy, bool servicesMustAgree)
    : serviceHost_(std::move(serviceHost)),
      useSystemProxy_(useSystemProxy),
      servicesMustAgree_(servicesMustAgree),
      http_(platform::TcpTransportFactory(), platform::AddressFamily::IPv6, net::FetchLimits{.whole = kWholeFetchLimit}) {}

IPv6Outcome IPv6Refresh::Fetch() noexcept {
    try {
        const ServiceHostChoice service = serviceHost_();
        IPv6Outcome outcome;
        outcome.service = service.host;
        try {
            if (service.services.empty()) {
                http_.PinCertificate(PinFor(service));
                std::string url = AddressPageUrl(service.host, kServiceHost6Value);
                http_.ThroughProxy(ProxyForFetch(useSystemProxy_, url));
                outcome.reply = http_.Get(url);
                answeringService_ = std::move(url);
            } else {
                ServiceAnswer answer = listed_.Ask(service.services, servicesMustAgree_, [this](const std::string& url) {
                    http_.PinCertificate(std::nullopt);
                    http_.ThroughProxy(ProxyForFetch(useSystemProxy_, url));
                    return http_.Get(url);
                }, kServiceHosts6Value);
                outcome.reply = std::move(answer.body);
                answeringService_ = std::move(answer.url);
            }
            outcome.service = answeringService_;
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
