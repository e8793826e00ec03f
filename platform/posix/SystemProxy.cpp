#include "platform/SystemProxy.h"

#include <cstdlib>

namespace tovrin::platform {

SystemProxySettings ReadSystemProxy(std::string_view /*url*/) noexcept {
    // The names curl reads; HTTP_PROXY is not one of them.
    static constexpr const char* kNames[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy",
                                             "ALL_PROXY",   "no_proxy",    "NO_PROXY"};
    SystemProxySettings settings;
    try {
        for (const char* name : kNames) {
            if (const char* value = std::getenv(name)) settings.variables.emplace_back(name, value);
        }
    } catch (...) {
        return {};  // no memory for the settings: as if none were set
    }
    if (!settings.variables.empty()) settings.form = SystemProxySettings::Form::Environment;
    return settings;
}

}  // namespace tovrin::platform
