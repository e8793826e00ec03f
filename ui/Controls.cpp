#include "ui/Controls.h"

#include <algorithm>

#include "ui/Fonts.h"
#include "ui/Form.h"
#include "ui/NativeControls.h"

namespace tovrin::ui {
namespace {

// The design bounds scaled by m / 13: edges first, sizes from the scaled edges.
PixelBounds Scaled(const ControlBounds& b, int textHeight) {
    const int left = ScaleCoordinate(b.left, textHeight);
    const int top = ScaleCoordinate(b.top, textHeight);
    return {left, top, ScaleCoordinate(b.left + b.width, textHeight) - left,
            ScaleCoordinate(b.top + b.height, textHeight) - top};
}

// How much of a text the widget gets: at most kMaxShownBytes, and never the CR
// of a CR LF without its LF, so the cut never splits a line break.
std::size_t ShownLength(std::string_view text) {
    std::size_t length = std::min(text.size(), TMemo::kMaxShownBytes);
    if (length < text.size() && length > 0 && text[length - 1] == '\r' && text[length] == '\n') --length;
    return length;
}

}  // namespace

TEdit::TEdit(TForm& owner, ControlBounds bounds, int textHeight, int pixelsPerInch)
    : native_(owner.Widget(), Scaled(bounds, textHeight), FontFor(FontRole::Window, pixelsPerInch)) {}
TEdit::~TEdit() = default;

std::string TEdit::Text() const { return native_.Text(); }
void TEdit::SetText(std::string_view text) { native_.SetText(text); }
NativeWidget TEdit::Widget() const noexcept { return native_.Widget(); }

TMemo::TMemo(TForm& owner, ControlBounds bounds, int textHeight, int pixelsPerInch)
    : native_(owner.Widget(), Scaled(bounds, textHeight), FontFor(FontRole::Window, pixelsPerInch), [this] { Edited(); }) {}
TMemo::~TMemo() = default;

std::string TMemo::Text() const {
    std::string text;
    text.reserve(shown_.size() + Hidden().size());
    text += shown_;
    text += Hidden();
    return text;
}

bool TMemo::TextEquals(std::string_view text) const noexcept {
    return text.size() == shown_.size() + Hidden().size() && text.starts_with(shown_) &&
           text.substr(shown_.size()) == Hidden();
}

void TMemo::ShowLeadingPart(std::string_view text) {
    const std::string_view shown = text.substr(0, ShownLength(text));
    assigning_ = true;
    native_.Show(shown);
    assigning_ = false;
    shown_.assign(shown);
    hiddenFrom_ = shown.size();
}

void TMemo::SetText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    ShowLeadingPart(text);
    // Assigned in place: a new text of the same size reuses the storage of the old one.
    set_.assign(text);
}

void TMemo::SetText(std::string&& text) {
    text.resize(std::min(text.find('\0'), text.size()));
    ShowLeadingPart(text);
    set_ = std::move(text);
}

void TMemo::Edited() {
    if (!assigning_) shown_ = native_.Shown();
}

NativeWidget TMemo::Widget() const noexcept { return native_.Widget(); }

TLabel::TLabel(TForm& owner, ControlBounds bounds, std::string_view caption, int textHeight, int pixelsPerInch)
    : native_(owner.Widget(), Scaled(bounds, textHeight), FontFor(FontRole::SmallLabel, pixelsPerInch), caption) {}
TLabel::~TLabel() = default;

NativeWidget TLabel::Widget() const noexcept { return native_.Widget(); }

}  // namespace tovrin::ui
