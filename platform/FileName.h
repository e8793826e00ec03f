#pragma once
#include <string_view>

namespace tovrin {

// The last component of a path: what follows its last "/".
[[nodiscard]] constexpr std::string_view FileNameOf(std::string_view path) noexcept {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace tovrin
