#pragma once
// Growing a string by bytes a receive is about to write. C++23's
// resize_and_overwrite grows it without clearing them first; where the
// library has it not, the string clears them, one more pass over each byte.
#include <cstddef>
#include <string>

namespace tovrin::net {

// Makes `text` `size` bytes long. The bytes it gains may hold anything:
// whoever grows it writes them, or cuts the string back, before any is read.
inline void GrowUncleared(std::string& text, std::size_t size) {
#if defined(__cpp_lib_string_resize_and_overwrite)
    text.resize_and_overwrite(size, [](char*, std::size_t length) noexcept { return length; });
#else
    text.resize(size);
#endif
}

}  // namespace tovrin::net
