#pragma once
// The proxy variables of this process (curl's names) for one test: all of
// them unset but those given, the old ones put back at the end.
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tovrin::test {

class ProxyEnvironment {
public:
    ProxyEnvironment(std::initializer_list<std::pair<const char*, std::string>> variables) {
        for (const char* name : kNames) {
            if (const char* old = std::getenv(name)) saved_.emplace_back(name, old);
            ::unsetenv(name);
        }
        for (const auto& [name, value] : variables) ::setenv(name, value.c_str(), 1);
    }
    ~ProxyEnvironment() {
        for (const char* name : kNames) ::unsetenv(name);
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                             "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace tovrin::test
