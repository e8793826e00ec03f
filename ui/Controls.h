#pragma once
// The controls of a form: a one-line edit box, a multi-line text box and a
// static label, laid out in design pixels and scaled by the window's rule.
// Their texts are 8-bit, one character per byte.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "ui/NativeControls.h"
#include "ui/NativeWidget.h"

namespace tovrin::ui {

class TForm;

// Placement of a control inside its form, in design pixels before scaling.
struct ControlBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class TEdit {
public:
    // Selects its whole text when reached by the keyboard, not by the mouse.
    TEdit(TForm& owner, ControlBounds bounds, int textHeight, int pixelsPerInch);
    ~TEdit();
    TEdit(const TEdit&) = delete;
    TEdit& operator=(const TEdit&) = delete;

    [[nodiscard]] std::string Text() const;
    void SetText(std::string_view text);
    [[nodiscard]] NativeWidget Widget() const noexcept;

private:
    NativeEdit native_;
};

class TMemo {
public:
    // A text widget lays out everything it holds whenever its text changes,
    // in time that grows faster than the text: a reply of 256 KiB without a
    // blank kept one busy for half a minute, one of 16 MiB for many minutes.
    // The box is 97 by 19 pixels, a line of some fifteen characters, so it
    // shows at most this many leading bytes; the rest stays in the control,
    // comes back from Text() and stays behind what the user edits.
#ifdef _WIN32
    // EDIT wraps in squared time: 4 KiB took 2.1 s under Wine, 1 KiB 0.17 s (bench/windows/EditLayoutBench.cpp).
    static constexpr std::size_t kMaxShownBytes = 1024;
#else
    static constexpr std::size_t kMaxShownBytes = 4096;
#endif

    // Word-wrapped, no scroll bars; Tab moves the focus, Enter breaks the line.
    TMemo(TForm& owner, ControlBounds bounds, int textHeight, int pixelsPerInch);
    ~TMemo();
    TMemo(const TMemo&) = delete;
    TMemo& operator=(const TMemo&) = delete;

    // The whole text, line breaks as CR LF: the bytes last set, or what the
    // user made of the shown part followed by the bytes not shown.
    [[nodiscard]] std::string Text() const;
    // Text() == text, without copying a text that may run to megabytes.
    [[nodiscard]] bool TextEquals(std::string_view text) const noexcept;
    // Replaces the whole text; it ends at its first NUL byte.
    void SetText(std::string_view text);
    void SetText(const char* text) { SetText(std::string_view(text)); }
    // The same, keeping the bytes given rather than a copy of them: a reply
    // of megabytes is held once, by the box.
    void SetText(std::string&& text);
    // The text as last set, up to its first NUL, whatever the user has typed
    // over its shown part since; a view into the box, valid until the next set.
    [[nodiscard]] std::string_view LastSetText() const noexcept { return set_; }
    [[nodiscard]] NativeWidget Widget() const noexcept;

private:
    void Edited();

    NativeMemo native_;
    // The bytes after the shown part, which the widget never gets.
    [[nodiscard]] std::string_view Hidden() const noexcept {
        return std::string_view(set_).substr(std::min(hiddenFrom_, set_.size()));
    }
    // Shows the leading part of `text` (no NUL) and notes what is shown.
    void ShowLeadingPart(std::string_view text);

    // The text exactly as last assigned or typed, in two pieces: the part the
    // widget shows (shown_) and the bytes after it that it does not, the tail
    // of the text last set from hiddenFrom_ on. The widget itself would turn
    // line breaks and control characters into its own.
    std::string shown_;
    std::string set_;
    std::size_t hiddenFrom_ = 0;
    // The widget reports its own change while it is given a new text; that is no edit.
    bool assigning_ = false;
};

class TLabel {
public:
    // Sizes itself to its caption (UTF-8); the left edge stays.
    TLabel(TForm& owner, ControlBounds bounds, std::string_view caption, int textHeight, int pixelsPerInch);
    ~TLabel();
    TLabel(const TLabel&) = delete;
    TLabel& operator=(const TLabel&) = delete;

    [[nodiscard]] NativeWidget Widget() const noexcept;

private:
    NativeLabel native_;
};

}  // namespace tovrin::ui
