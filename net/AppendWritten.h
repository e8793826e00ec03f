#pragma once
// Growing a string by the bytes a receive is about to write into it. C++23's
// resize_and_overwrite grows it without clearing the new bytes first; where
// the library has it not, the string clears them before they are written,
// one more pass over each byte.
#include <algorithm>
#include <cstddef>
#include <string>

namespace tovrin::net {

// Appends to `text` what `write(char* at, std::size_t room)` writes into
// `room` bytes after its end: as many bytes as it says it wrote, at most
// `room`. `write` must not throw. Gives the count appended.
template <class Write>
std::size_t AppendWritten(std::string& text, std::size_t room, Write&& write) {
    const std::size_t start = text.size();
    std::size_t written = 0;
#if defined(__cpp_lib_string_resize_and_overwrite)
    text.resize_and_overwrite(start + room, [&](char* data, std::size_t) noexcept {
        written = std::min<std::size_t>(write(data + start, room), room);
        return start + written;
    });
#else
    text.resize(start + room);
    written = std::min<std::size_t>(write(text.data() + start, room), room);
    text.resize(start + written);
#endif
    return written;
}

}  // namespace tovrin::net
