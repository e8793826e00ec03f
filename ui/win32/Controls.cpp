// The controls' widgets on Windows: EDIT and STATIC windows.
#include "ui/NativeControls.h"
#include "ui/win32/Win32Window.h"
#include "platform/win32/ScopedHandles.h"

namespace tovrin::ui {
namespace {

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

// An EDIT window with no length limit of its own, told of its own
// notifications through the form (see Win32Window.h).
class EditWindow : public win32::ControlSink {
public:
    EditWindow(DWORD style, const PixelBounds& at, HWND parent, const FontChoice& font)
        : hwnd_(CreateControl(WS_EX_CLIENTEDGE, "EDIT", style, at, parent)) {
        SetFont(hwnd_, win32::FontHandleFor(font));
        SendMessageA(hwnd_, EM_SETLIMITTEXT, 0, 0);
        win32::AttachSink(hwnd_, this);
    }
    ~EditWindow() override {
        win32::AttachSink(hwnd_, nullptr);
        DestroyWindow(hwnd_);
    }

protected:
    HWND hwnd_;
};

}  // namespace

class NativeEdit::Port : EditWindow {
public:
    Port(const PixelBounds& at, HWND parent, const FontChoice& font)
        : EditWindow(WS_TABSTOP | ES_AUTOHSCROLL, at, parent, font) {}
    std::string Text() const { return win32::WindowTextOf(hwnd_); }
    void SetText(std::string_view text) { SetWindowTextA(hwnd_, std::string(text).c_str()); }
    NativeWidget Widget() noexcept { return hwnd_; }
    void Notified(unsigned /*code*/) override {}
    [[nodiscard]] bool SelectsAllOnKeyboardFocus() const noexcept override { return true; }
};

NativeEdit::NativeEdit(NativeWidget parent, PixelBounds at, const FontChoice& font)
    : port_(std::make_unique<Port>(at, parent, font)) {}
NativeEdit::~NativeEdit() = default;
std::string NativeEdit::Text() const { return port_->Text(); }
void NativeEdit::SetText(std::string_view text) { port_->SetText(text); }
NativeWidget NativeEdit::Widget() const noexcept { return port_->Widget(); }

class NativeMemo::Port : EditWindow {
public:
    // Word wrap (no horizontal scrolling), no scroll bars, Enter breaks the line.
    Port(const PixelBounds& at, HWND parent, const FontChoice& font, std::function<void()> edited)
        : EditWindow(WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, at, parent, font),
          edited_(std::move(edited)) {}
    std::string Shown() const { return win32::WindowTextOf(hwnd_); }
    void Show(std::string_view text) { SetWindowTextA(hwnd_, std::string(text).c_str()); }
    NativeWidget Widget() noexcept { return hwnd_; }
    void Notified(unsigned code) override {
        if (code == EN_CHANGE) edited_();
    }

private:
    std::function<void()> edited_;
};

NativeMemo::NativeMemo(NativeWidget parent, PixelBounds at, const FontChoice& font, std::function<void()> edited)
    : port_(std::make_unique<Port>(at, parent, font, std::move(edited))) {}
NativeMemo::~NativeMemo() = default;
std::string NativeMemo::Shown() const { return port_->Shown(); }
void NativeMemo::Show(std::string_view text) { port_->Show(text); }
NativeWidget NativeMemo::Widget() const noexcept { return port_->Widget(); }

class NativeLabel::Port {
public:
    // Static text, left-aligned, one line; painted in the window's colour.
    Port(const PixelBounds& at, HWND parent, const FontChoice& wanted, std::string_view caption)
        : hwnd_(CreateControl(0, "STATIC", SS_LEFT, at, parent)) {
        const HFONT font = win32::FontHandleFor(wanted);
        SetFont(hwnd_, font);
        // Captions are fixed texts of the program, written in UTF-8.
        const std::wstring wide = win32::WideFromUtf8(caption);
        SetWindowTextW(hwnd_, wide.c_str());
        // Sized to the caption; the left edge stays.
        RECT text{0, 0, 0, 0};
        if (const platform::WindowDC dc(hwnd_); dc) {
            const platform::SelectedObject selected(dc.Get(), font);
            DrawTextW(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &text,
                      DT_CALCRECT | DT_LEFT | DT_SINGLELINE);
        }
        SetWindowPos(hwnd_, nullptr, 0, 0, text.right - text.left, text.bottom - text.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ~Port() { DestroyWindow(hwnd_); }
    NativeWidget Widget() noexcept { return hwnd_; }

private:
    HWND hwnd_;
};

NativeLabel::NativeLabel(NativeWidget parent, PixelBounds at, const FontChoice& font, std::string_view caption)
    : port_(std::make_unique<Port>(at, parent, font, caption)) {}
NativeLabel::~NativeLabel() = default;
NativeWidget NativeLabel::Widget() const noexcept { return port_->Widget(); }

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
