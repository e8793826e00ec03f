#pragma once
// The address service that one refresh asks.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/transport/Tls.h"

namespace tovrin::app {

// The address service ("host" or "host:port") for one refresh. `failure`, when
// set, is a problem with the configured service that the user has not been
// told of yet: the refresh fetches from `host` all the same and raises it
// afterwards, so it is shown once while the address still comes.
struct ServiceHostChoice {
    ServiceHostChoice(std::string chosenHost, std::exception_ptr unreportedFailure = nullptr)  // NOLINT: a plain host converts
        : host(std::move(chosenHost)), failure(std::move(unreportedFailure)) {}
    std::string host;
    std::exception_ptr failure;
    // For an https service: the pinned certificate's hash as stored, empty
    // for none, and the name of the value that holds it (CertificatePin.h).
    std::string certificatePin;
    const char* pinValueName = "";
    // Two or more services listed (ServiceList.h) to ask in turn in place of
    // `host`, which is then the first of them; empty otherwise. A list of
    // one is its service in `host`, asked as a single service is.
    std::vector<std::string> services;
};

// The pin an exchange with `service` is checked against: only an https
// service's, read from its text (CertificatePin.h), which may raise.
[[nodiscard]] std::optional<platform::Sha256Digest> PinFor(const ServiceHostChoice& service);

// Gives the address service at each refresh.
using ServiceHostSource = std::function<ServiceHostChoice()>;

}  // namespace tovrin::app
