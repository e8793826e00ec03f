#pragma once
// The desktop's clipboard, for text.
#include <string>
#include <string_view>

namespace tovrin::ui {

// Puts the program's 8-bit text on the clipboard (and, on X, in the primary
// selection too, so that a middle click pastes it as well).
void CopyToClipboard(std::string_view text);

// The clipboard's text as the program's 8-bit text.
[[nodiscard]] std::string ClipboardText();

}  // namespace tovrin::ui
