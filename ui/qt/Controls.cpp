// The controls' widgets on Qt: QLineEdit, QPlainTextEdit and QLabel.
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "ui/NativeControls.h"
#include "ui/qt/Latin1.h"
#include "ui/qt/QtFont.h"

namespace tovrin::ui {
namespace {

void Place(QWidget& widget, const PixelBounds& at) { widget.setGeometry(at.left, at.top, at.width, at.height); }

// A line edit that selects all of its text only when the keyboard brings the focus.
class AutoSelectLineEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base class handles the focus first, so that the selection made here is the one that
    // stays. Other reasons, such as the window becoming active again, leave the selection as the
    // base class left it.
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        const auto reason = event->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
            selectAll();
        } else if (reason == Qt::MouseFocusReason) {
            deselect();
        }
    }
};

}  // namespace

// The widget is a member, yet it also has a Qt parent. It must be destroyed before that parent,
// which would otherwise try to delete a child that was never allocated on its own.
class NativeEdit::Port {
public:
    Port(QWidget* parent, const PixelBounds& at, const FontChoice& font) : edit_(parent) {
        edit_.setFont(QtFontFor(font));
        Place(edit_, at);
    }
    std::string Text() const { return ToBytes(edit_.text()); }
    void SetText(std::string_view text) { edit_.setText(FromBytes(text)); }
    NativeWidget Widget() noexcept { return &edit_; }

private:
    AutoSelectLineEdit edit_;
};

NativeEdit::NativeEdit(NativeWidget parent, PixelBounds at, const FontChoice& font)
    : port_(std::make_unique<Port>(parent, at, font)) {}
NativeEdit::~NativeEdit() = default;
std::string NativeEdit::Text() const { return port_->Text(); }
void NativeEdit::SetText(std::string_view text) { port_->SetText(text); }
NativeWidget NativeEdit::Widget() const noexcept { return port_->Widget(); }

class NativeMemo::Port {
public:
    Port(QWidget* parent, const PixelBounds& at, const FontChoice& font, std::function<void()> edited) : edit_(parent) {
        edit_.setFont(QtFontFor(font));
        edit_.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit_.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        edit_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab moves on to the next control instead of being typed into the text.
        edit_.setTabChangesFocus(true);
        edit_.setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        edit_.document()->setDocumentMargin(1);
        Place(edit_, at);
        // Connected last, so the setup above cannot call `edited`. Show() does set it off later,
        // since setPlainText emits textChanged too: `edited` runs for the program's changes as
        // well as the user's.
        QObject::connect(&edit_, &QPlainTextEdit::textChanged, std::move(edited));
    }

    // The widget's line breaks are LF; the program's are CR LF.
    std::string Shown() const {
        // "a", LF, "b" is three characters in the widget and comes back as four, with CR LF in the
        // middle.
        QString typed = edit_.toPlainText();
        typed.replace(QChar(u'\n'), QStringLiteral("\r\n"));
        return ToBytes(typed);
    }
    void Show(std::string_view text) {
        QString display = FromBytes(text);
        // Only CR LF pairs are changed. A lone LF passes through as a line break and so comes back
        // from Shown() as CR LF.
        display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // This replaces the whole document and clears its undo history.
        edit_.setPlainText(display);
    }
    NativeWidget Widget() noexcept { return &edit_; }

private:
    QPlainTextEdit edit_;
};

NativeMemo::NativeMemo(NativeWidget parent, PixelBounds at, const FontChoice& font, std::function<void()> edited)
    : port_(std::make_unique<Port>(parent, at, font, std::move(edited))) {}
NativeMemo::~NativeMemo() = default;
std::string NativeMemo::Shown() const { return port_->Shown(); }
void NativeMemo::Show(std::string_view text) { port_->Show(text); }
NativeWidget NativeMemo::Widget() const noexcept { return port_->Widget(); }

class NativeLabel::Port {
public:
    Port(QWidget* parent, const PixelBounds& at, const FontChoice& font, std::string_view caption) : label_(parent) {
        // Captions are UTF-8, unlike the text of the edit and the memo, which goes through
        // FromBytes.
        label_.setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
        label_.setFont(QtFontFor(font));
        label_.setAutoFillBackground(true);
        // By default a label guesses the format, and a caption that looks like markup would be
        // drawn as rich text.
        label_.setTextFormat(Qt::PlainText);
        label_.setContentsMargins(0, 0, 0, 0);
        label_.setIndent(0);
        Place(label_, at);
        // The hint depends on the font, the caption and the margins, so all of them are set by
        // now. It replaces the width and height given in `at`: a label placed 100 wide with a hint
        // of 62 by 15 ends up 62 by 15, at the same left and top.
        label_.resize(label_.sizeHint());  // sized to the caption, left edge kept
    }
    NativeWidget Widget() noexcept { return &label_; }

private:
    QLabel label_;
};

NativeLabel::NativeLabel(NativeWidget parent, PixelBounds at, const FontChoice& font, std::string_view caption)
    : port_(std::make_unique<Port>(parent, at, font, caption)) {}
NativeLabel::~NativeLabel() = default;
NativeWidget NativeLabel::Widget() const noexcept { return port_->Widget(); }

}  // namespace tovrin::ui
