#pragma once
// How one fetch ended, as a value tests can compare and print.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/AddressPage.h"
#include "net/IdHTTP.h"
#include "base/Exception.h"

namespace tovrin::test {

struct Outcome {
    std::string body;
    std::string errorClass;  // empty on success
    std::string message;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    if (outcome.errorClass.empty()) return out << "success " << testing::PrintToString(outcome.body);
    return out << outcome.errorClass << " " << testing::PrintToString(outcome.message);
}

// Fetches the address page of `service` ("host:port").
inline Outcome Fetch(net::TIdHTTP& http, const std::string& service) {
    try {
        return {http.Get(app::AddressPageUrl(service)), "", ""};
    } catch (const Exception& e) {
        return {"", e.ClassName(), e.Message()};
    }
}

}  // namespace tovrin::test
