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

// Each is the port's widget, defined in the port's Controls.cpp.

// A one-line edit box that takes the focus by Tab and then selects its text.
class NativeEdit {
public:
    NativeEdit(NativeWidget parent, PixelBounds at, const FontChoice& font);
    ~NativeEdit();
    NativeEdit(const NativeEdit&) = delete;
    NativeEdit& operator=(const NativeEdit&) = delete;

    [[nodiscard]] std::string Text() const;
    void SetText(std::string_view text);
    [[nodiscard]] NativeWidget Widget() const noexcept;

private:
    class Port;
    std::unique_ptr<Port> port_;
};

// A word-wrapped text box without scroll bars; `edited` runs whenever its
// text changes, the user's typing and Show alike.
class NativeMemo {
public:
    NativeMemo(NativeWidget parent, PixelBounds at, const FontChoice& font, std::function<void()> edited);
    ~NativeMemo();
    NativeMemo(const NativeMemo&) = delete;
    NativeMemo& operator=(const NativeMemo&) = delete;

    // What the widget shows, as 8-bit text with CR LF line breaks.
    [[nodiscard]] std::string Shown() const;
    // Shows `text` (8-bit, CR LF line breaks, no NUL) in place of what it showed.
    void Show(std::string_view text);
    [[nodiscard]] NativeWidget Widget() const noexcept;

private:
    class Port;
    std::unique_ptr<Port> port_;
};

// A static label sized to its caption (UTF-8), its top-left corner at `at`.
class NativeLabel {
public:
    NativeLabel(NativeWidget parent, PixelBounds at, const FontChoice& font, std::string_view caption);
    ~NativeLabel();
    NativeLabel(const NativeLabel&) = delete;
    NativeLabel& operator=(const NativeLabel&) = delete;

    [[nodiscard]] NativeWidget Widget() const noexcept;

private:
    class Port;
    std::unique_ptr<Port> port_;
};

}  // namespace tovrin::ui
