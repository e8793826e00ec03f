#pragma once
// UTF-8 to the UTF-16 that the Windows API's wide functions take.
#include <windows.h>

#include <string>
#include <string_view>

namespace tovrin::platform {

// Empty for an empty text or one that does not convert.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view text);

}  // namespace tovrin::platform
