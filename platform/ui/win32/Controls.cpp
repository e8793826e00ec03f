#include "platform/ui/Controls.h"

#include <algorithm>

#include "platform/ui/Form.h"
#include "platform/ui/win32/Win32Window.h"

namespace tovrin::ui {
namespace {

struct PixelBounds {
    int left;
    int top;
    int width;
    int height;
};

// The design bounds scaled by m / 13: edges first, sizes from the scaled edges.
PixelBounds Scaled(const ControlBounds& b, int textHeight) {
    const int left = ScaleCoordinate(b.left, textHeight);
    const int top = ScaleCoordinate(b.top, textHeight);
    return {left, top, ScaleCoordinate(b.left + b.width, textHeight) - left,
            ScaleCoordinate(b.top + b.height, textHeight) - top};
}

// Tab stops keep the order in which they were created, which is their tab
// order; other controls go in front of what is there, so that a later one is
// drawn over an earlier one where they overlap (the two labels do).
HWND CreateControl(DWORD exStyle, const char* className, DWORD style, const PixelBounds& at, HWND parent) {
    const HWND hwnd = CreateWindowExA(exStyle, className, "", style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, at.left,
                                      at.top, at.width, at.height, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowPos(hwnd, (style & WS_TABSTOP) != 0 ? HWND_BOTTOM : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return hwnd;
}

void SetFont(HWND hwnd, HFONT font) { SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE); }

}  // namespace

class TEdit::Impl final : public win32::ControlSink {
public:
    HWND hwnd = nullptr;
    void Notified(unsigned /*code*/) override {}
    [[nodiscard]] bool SelectsAllOnKeyboardFocus() const noexcept override { return true; }
};

TEdit::TEdit(TForm& owner, ControlBounds bounds, int textHeight, int pixelsPerInch)
    : impl_(std::make_unique<Impl>()) {
    impl_->hwnd = CreateControl(WS_EX_CLIENTEDGE, "EDIT", WS_TABSTOP | ES_AUTOHSCROLL, Scaled(bounds, textHeight),
                                owner.Widget());
    SetFont(impl_->hwnd, FontFor(FontRole::Window, pixelsPerInch));
    SendMessageA(impl_->hwnd, EM_SETLIMITTEXT, 0, 0);  // no limit of our own
    win32::AttachSink(impl_->hwnd, impl_.get());
}

TEdit::~TEdit() {
    win32::AttachSink(impl_->hwnd, nullptr);
    DestroyWindow(impl_->hwnd);
}

std::string TEdit::Text() const { return win32::WindowTextOf(impl_->hwnd); }
void TEdit::SetText(std::string_view text) { SetWindowTextA(impl_->hwnd, std::string(text).c_str()); }
NativeWidget TEdit::Widget() const noexcept { return impl_->hwnd; }

class TMemo::Impl final : public win32::ControlSink {
public:
    void Notified(unsigned code) override {
        if (code == EN_CHANGE && !assigning) shown = win32::WindowTextOf(hwnd);
    }

    HWND hwnd = nullptr;
    // The text exactly as last assigned or typed, in two pieces: the part the
    // control holds and the bytes after it that it does not.
    std::string shown;
    std::string hidden;
    bool assigning = false;
};

namespace {

// How much of a text the control gets: at most kMaxShownBytes, and never the
// CR of a CR LF without its LF, so the cut never splits a line break.
std::size_t ShownLength(std::string_view text) {
    std::size_t length = std::min(text.size(), TMemo::kMaxShownBytes);
    if (length < text.size() && length > 0 && text[length - 1] == '\r' && text[length] == '\n') --length;
    return length;
}

}  // namespace

TMemo::TMemo(TForm& owner, ControlBounds bounds, int textHeight, int pixelsPerInch)
    : impl_(std::make_unique<Impl>()) {
    // Word wrap (no horizontal scrolling), no scroll bars, Enter breaks the line.
    impl_->hwnd = CreateControl(WS_EX_CLIENTEDGE, "EDIT", WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
                                Scaled(bounds, textHeight), owner.Widget());
    SetFont(impl_->hwnd, FontFor(FontRole::Window, pixelsPerInch));
    SendMessageA(impl_->hwnd, EM_SETLIMITTEXT, 0, 0);
    win32::AttachSink(impl_->hwnd, impl_.get());
}

TMemo::~TMemo() {
    win32::AttachSink(impl_->hwnd, nullptr);
    DestroyWindow(impl_->hwnd);
}

std::string TMemo::Text() const { return impl_->shown + impl_->hidden; }

bool TMemo::TextEquals(std::string_view text) const noexcept {
    const std::string& shown = impl_->shown;
    return text.size() == shown.size() + impl_->hidden.size() && text.starts_with(shown) &&
           text.substr(shown.size()) == impl_->hidden;
}

void TMemo::SetText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    const std::string_view shown = text.substr(0, ShownLength(text));
    impl_->assigning = true;
    SetWindowTextA(impl_->hwnd, std::string(shown).c_str());
    impl_->assigning = false;
    impl_->shown.assign(shown);
    impl_->hidden.assign(text.substr(shown.size()));
}

NativeWidget TMemo::Widget() const noexcept { return impl_->hwnd; }

class TLabel::Impl {
public:
    HWND hwnd = nullptr;
};

TLabel::TLabel(TForm& owner, ControlBounds bounds, std::string_view caption, int textHeight, int pixelsPerInch)
    : impl_(std::make_unique<Impl>()) {
    const PixelBounds at = Scaled(bounds, textHeight);
    // Static text, left-aligned, one line; painted in the window's colour.
    const HWND hwnd = CreateControl(0, "STATIC", SS_LEFT, at, owner.Widget());
    impl_->hwnd = hwnd;
    const HFONT font = FontFor(FontRole::SmallLabel, pixelsPerInch);
    SetFont(hwnd, font);
    // Captions are fixed texts of the program, written in UTF-8.
    const std::wstring wide = win32::WideFromUtf8(caption);
    SetWindowTextW(hwnd, wide.c_str());
    // Sized to the caption; the left edge stays.
    RECT text{0, 0, 0, 0};
    if (const HDC dc = GetDC(hwnd)) {
        const HGDIOBJ old = SelectObject(dc, font);
        DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text, DT_CALCRECT | DT_LEFT | DT_SINGLELINE);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
    }
    SetWindowPos(hwnd, nullptr, 0, 0, text.right - text.left, text.bottom - text.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TLabel::~TLabel() { DestroyWindow(impl_->hwnd); }

NativeWidget TLabel::Widget() const noexcept { return impl_->hwnd; }

namespace win32 {

void AttachSink(HWND control, ControlSink* sink) noexcept {
    if (control != nullptr) SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(sink));
}

ControlSink* SinkOf(HWND control) noexcept {
    // Only the edit boxes carry one; a label's user data stays empty.
    return reinterpret_cast<ControlSink*>(GetWindowLongPtrA(control, GWLP_USERDATA));
}

}  // namespace win32

}  // namespace tovrin::ui
