#include "app/ApplicationTitle.h"

#include "base/FileName.h"
#include "base/TextTrim.h"

namespace tovrin::app {
namespace {

// The title is derived from at most this much of the executable's path.
constexpr std::size_t kMaxPathLength = 255;

// Cuts at a character boundary so a UTF-8 name is never split inside a character.
std::string_view CutAtCharacter(std::string_view text, std::size_t length) noexcept {
    if (text.size() <= length) return text;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return text.substr(0, length);
}

}  // namespace

std::string ApplicationTitleFor(std::string_view executablePath) {
    std::string_view name = FileNameOf(CutAtCharacter(executablePath, kMaxPathLength));
    name = name.substr(0, name.find('.'));
    std::string title(name);
    // Only ASCII letters change case: bytes of multi-byte characters stay whole.
    for (std::size_t i = 1; i < title.size(); ++i) title[i] = AsciiLower(title[i]);
    return title;
}

}  // namespace tovrin::app
