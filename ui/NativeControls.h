#pragma once
// What each port gives the controls of Controls.h: the widgets themselves,
// placed in pixels with their font. Scaling, fonts by role and the text box's
// bytes are the controls' own.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/Fonts.h"
#include "ui/NativeWidget.h"

namespace tovrin::ui {

// A control's place in its window, in pixels.
struct PixelBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class NativeEdit {
public:
    NativeEdit() = default;
    NativeEdit(const NativeEdit&) = delete;
    NativeEdit& operator=(const NativeEdit&) = delete;
    virtual ~NativeEdit() = default;

    [[nodiscard]] virtual std::string Text() const = 0;
    virtual void SetText(std::string_view text) = 0;
    // Not const: the handle lets its holder change the widget.
    [[nodiscard]] virtual NativeWidget Widget() noexcept = 0;
};

class NativeMemo {
public:
    NativeMemo() = default;
    NativeMemo(const NativeMemo&) = delete;
    NativeMemo& operator=(const NativeMemo&) = delete;
    virtual ~NativeMemo() = default;

    // What the widget shows, as 8-bit text with CR LF line breaks.
    [[nodiscard]] virtual std::string Shown() const = 0;
    // Shows `text` (8-bit, CR LF line breaks, no NUL) in place of what it showed.
    virtual void Show(std::string_view text) = 0;
    [[nodiscard]] virtual NativeWidget Widget() noexcept = 0;
};

class NativeLabel {
public:
    NativeLabel() = default;
    NativeLabel(const NativeLabel&) = delete;
    NativeLabel& operator=(const NativeLabel&) = delete;
    virtual ~NativeLabel() = default;

    [[nodiscard]] virtual NativeWidget Widget() noexcept = 0;
};

// A one-line edit box that takes the focus by Tab and then selects its text.
[[nodiscard]] std::unique_ptr<NativeEdit> MakeNativeEdit(NativeWidget parent, PixelBounds at, const FontChoice& font);
// A word-wrapped text box without scroll bars; `edited` runs whenever its
// text changes, the user's typing and Show alike.
[[nodiscard]] std::unique_ptr<NativeMemo> MakeNativeMemo(NativeWidget parent, PixelBounds at, const FontChoice& font,
                                                         std::function<void()> edited);
// A static label sized to its caption (UTF-8), its top-left corner at `at`.
[[nodiscard]] std::unique_ptr<NativeLabel> MakeNativeLabel(NativeWidget parent, PixelBounds at,
                                                           const FontChoice& font, std::string_view caption);

}  // namespace tovrin::ui
