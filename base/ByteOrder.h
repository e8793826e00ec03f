#pragma once
// Network byte order in plain C++: on Windows htons and the like are exports
// of WS2_32.DLL, which is loaded only at run time, and nothing portable needs
// a sockets header for it.
#include <cstdint>
#include <cstring>

namespace tovrin::platform {

// The 16-bit value as the bytes of a port field, most significant first.
[[nodiscard]] inline std::uint16_t PortToNetwork(std::uint16_t port) noexcept {
    const unsigned char bytes[2] = {static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port & 0xFF)};
    std::uint16_t field = 0;
    std::memcpy(&field, bytes, sizeof field);
    return field;
}

[[nodiscard]] inline std::uint16_t PortFromNetwork(std::uint16_t field) noexcept {
    unsigned char bytes[2];
    std::memcpy(bytes, &field, sizeof bytes);
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

// The four bytes of a host-order address (127.0.0.1 is 0x7F000001) as an
// address field.
[[nodiscard]] inline std::uint32_t AddressToNetwork(std::uint32_t address) noexcept {
    const unsigned char bytes[4] = {static_cast<unsigned char>(address >> 24), static_cast<unsigned char>(address >> 16),
                                    static_cast<unsigned char>(address >> 8), static_cast<unsigned char>(address)};
    std::uint32_t field = 0;
    std::memcpy(&field, bytes, sizeof field);
    return field;
}

}  // namespace tovrin::platform
