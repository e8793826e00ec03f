#pragma once
#include <string_view>

namespace tovrin {

// What separates a path's components: "/" on Linux; on Windows "\", "/" and
// the colon after a drive letter.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/:";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The last component of a path: what follows its last separator.
[[nodiscard]] constexpr std::string_view FileNameOf(std::string_view path) noexcept {
    const auto slash = path.find_last_of(kPathSeparators);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace tovrin
