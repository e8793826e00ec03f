#pragma once
// The proxy a fetch of the address page goes through: the system's, when
// the user has turned UseSystemProxy on, and none otherwise, without a look
// at the system's settings.
#include <optional>
#include <string_view>

#include "net/ProxyChoice.h"
#include "platform/SystemProxy.h"

namespace tovrin::app {

// Raises EProxyUnusable when the system names a proxy that cannot be used.
[[nodiscard]] inline std::optional<net::ProxyServer> ProxyForFetch(bool useSystemProxy, std::string_view url) {
    if (!useSystemProxy) return std::nullopt;
    return net::ProxyFor(platform::ReadSystemProxy(url), url);
}

}  // namespace tovrin::app
