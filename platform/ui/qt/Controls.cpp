#include "platform/ui/Controls.h"

#include <algorithm>

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/ui/Form.h"
#include "platform/ui/qt/Latin1.h"

namespace tovrin::ui {
namespace {

void Place(QWidget& widget, const ControlBounds& b, int textHeight) {
    const int left = ScaleCoordinate(b.left, textHeight);
    const int top = ScaleCoordinate(b.top, textHeight);
    widget.setGeometry(left, top, ScaleCoordinate(b.left + b.width, textHeight) - left,
                       ScaleCoordinate(b.top + b.height, textHeight) - top);
}

// A line edit that selects all of its text only when the keyboard brings the focus.
class AutoSelectLineEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base class goes first because it may change the selection itself, and the code below
    // must have the last word. Other reasons, such as the window becoming active again, leave the
    // selection as the base class left it.
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        const auto reason = event->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
            selectAll();
        } else if (reason == Qt::MouseFocusReason) {
            // The press that brought the focus is handled after this and places the cursor.
            deselect();
        }
    }
};

}  // namespace

class TEdit::Impl {
public:
    explicit Impl(QWidget* parent) : edit(parent) {}
    AutoSelectLineEdit edit;
};

TEdit::TEdit(TForm& owner, ControlBounds bounds, int textHeight, int pixelsPerInch)
    : impl_(std::make_unique<Impl>(owner.Widget())) {
    impl_->edit.setFont(FontFor(FontRole::Window, pixelsPerInch));
    Place(impl_->edit, bounds, textHeight);
}
TEdit::~TEdit() = default;

std::string TEdit::Text() const { return ToBytes(impl_->edit.text()); }
void TEdit::SetText(std::string_view text) { impl_->edit.setText(FromBytes(text)); }
NativeWidget TEdit::Widget() const noexcept { return &impl_->edit; }

class TMemo::Impl {
public:
    explicit Impl(QWidget* parent) : edit(parent) {
        QObject::connect(&edit, &QPlainTextEdit::textChanged, [this] {
            if (!assigning) shown = EditedText();
        });
    }

    // What the user typed, with the line breaks of an 8-bit text box.
    std::string EditedText() const {
        QString typed = edit.toPlainText();
        typed.replace(QChar(u'\n'), QStringLiteral("\r\n"));
        return ToBytes(typed);
    }

    QPlainTextEdit edit;
    // The text exactly as last assigned or typed, in two pieces: the part the
    // widget holds and the bytes after it that it does not. The widget itself
    // would turn line breaks and control characters into its own.
    std::string shown;
    std::string hidden;
    bool assigning = false;
};

namespace {

// How much of a text the widget gets: at most kMaxShownBytes, and never the CR
// of a CR LF without its LF, so the cut never splits a line break.
std::size_t ShownLength(std::string_view text) {
    std::size_t length = std::min(text.size(), TMemo::kMaxShownBytes);
    if (length < text.size() && length > 0 && text[length - 1] == '\r' && text[length] == '\n') --length;
    return length;
}

}  // namespace

TMemo::TMemo(TForm& owner, ControlBounds bounds, int textHeight, int pixelsPerInch)
    : impl_(std::make_unique<Impl>(owner.Widget())) {
    QPlainTextEdit& edit = impl_->edit;
    edit.setFont(FontFor(FontRole::Window, pixelsPerInch));
    edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setTabChangesFocus(true);
    edit.setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    edit.document()->setDocumentMargin(1);
    Place(edit, bounds, textHeight);
}
TMemo::~TMemo() = default;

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
    // CR LF shows as one line break; the bytes themselves are kept as given.
    QString display = FromBytes(shown);
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    impl_->edit.setPlainText(display);
    impl_->assigning = false;
    // Assigned in place: a new text of the same size reuses the storage of the old one.
    impl_->shown.assign(shown);
    impl_->hidden.assign(text.substr(shown.size()));
}

NativeWidget TMemo::Widget() const noexcept { return &impl_->edit; }

class TLabel::Impl {
public:
    explicit Impl(QWidget* parent) : label(parent) {}
    QLabel label;
};

TLabel::TLabel(TForm& owner, ControlBounds bounds, std::string_view caption, int textHeight, int pixelsPerInch)
    : impl_(std::make_unique<Impl>(owner.Widget())) {
    QLabel& label = impl_->label;
    // Captions are fixed texts of the program, written in UTF-8.
    label.setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    label.setFont(FontFor(FontRole::SmallLabel, pixelsPerInch));
    label.setAutoFillBackground(true);
    label.setTextFormat(Qt::PlainText);
    label.setContentsMargins(0, 0, 0, 0);
    label.setIndent(0);
    Place(label, bounds, textHeight);
    label.resize(label.sizeHint());  // sizes itself to the caption, left edge kept
}
TLabel::~TLabel() = default;

NativeWidget TLabel::Widget() const noexcept { return &impl_->label; }

}  // namespace tovrin::ui
