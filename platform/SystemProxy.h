#pragma once
// The user's proxy settings as the system keeps them, unparsed
// (net/ProxyChoice.h reads them): the environment's proxy variables on
// Linux, WinHTTP's view of the user's Internet settings on Windows.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin::platform {

struct SystemProxySettings {
    enum class Form {
        None,         // no proxy is set
        Environment,  // `variables`
        WindowsLists  // `proxyList` and `bypassList`
    };
    Form form = Form::None;
    // The proxy variables that are set, by name (https_proxy, HTTPS_PROXY ...).
    std::vector<std::pair<std::string, std::string>> variables;
    std::string proxyList;
    std::string bypassList;

    [[nodiscard]] std::optional<std::string> Variable(std::string_view name) const {
        for (const auto& [key, value] : variables) {
            if (key == name) return value;
        }
        return std::nullopt;
    }
};

// The settings that count for fetching `url`: the user's own, or what the
// automatic configuration (a PAC script, the network's discovery) gives for
// that URL. Never raises; what cannot be read reads as no proxy.
[[nodiscard]] SystemProxySettings ReadSystemProxy(std::string_view url) noexcept;

}  // namespace tovrin::platform
