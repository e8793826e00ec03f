#include "platform/LiteralAddress.h"

#include "platform/ByteOrder.h"
#include "platform/DottedIPv4.h"
#include "platform/TextTrim.h"

namespace tovrin::platform {

std::optional<std::uint32_t> LiteralAddress(std::string_view host) noexcept {
    constexpr std::uint32_t kLoopback = 0x7F000001;
    if (EqualsIgnoringCase(host, "localhost")) return AddressToNetwork(kLoopback);
    const auto address = ParseDottedIPv4(host, DottedFieldDigits::Any);
    if (!address) return std::nullopt;
    return AddressToNetwork(*address);
}

}  // namespace tovrin::platform
