#pragma once
// Text from outside the program (a status line from the network, say) on its
// way into a message box: characters that would act rather than show (line
// breaks other than CR LF, escape and bell, Unicode's direction overrides and
// invisible format characters) are written out visibly and inertly, as
// "\x1B" or "\u202E". Printable text, CR LF line breaks included, stays as it is.
#include <string>
#include <string_view>

namespace tovrin::ui {

// How the window system will read the bytes of a text.
enum class TextReading {
    // As UTF-8 when the whole text is valid UTF-8, else as Latin-1 (Qt).
    Utf8OrLatin1,
    // In the system's ANSI code page (Windows' "A" functions): only the ASCII
    // controls are known to be controls there.
    AnsiCodePage,
};

struct InertTextResult {
    std::string text;
    // Whether the text is to be read as UTF-8, decided on the text as it
    // came; only ever true for TextReading::Utf8OrLatin1.
    bool utf8 = false;
};

[[nodiscard]] InertTextResult InertText(std::string_view text, TextReading reading);

}  // namespace tovrin::ui
