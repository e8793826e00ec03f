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

class QtEdit final : public NativeEdit {
public:
    QtEdit(QWidget* parent, const PixelBounds& at, const FontChoice& font) : edit_(parent) {
        edit_.setFont(QtFontFor(font));
        Place(edit_, at);
    }
    std::string Text() const override { return ToBytes(edit_.text()); }
    void SetText(std::string_view text) override { edit_.setText(FromBytes(text)); }
    NativeWidget Widget() noexcept override { return &edit_; }

private:
    AutoSelectLineEdit edit_;
};

}  // namespace

std::unique_ptr<NativeEdit> MakeNativeEdit(NativeWidget parent, PixelBounds at, const FontChoice& font) {
    return std::make_unique<QtEdit>(parent, at, font);
}

namespace {

class QtMemo final : public NativeMemo {
public:
    QtMemo(QWidget* parent, const PixelBounds& at, const FontChoice& font, std::function<void()> edited) : edit_(parent) {
        edit_.setFont(QtFontFor(font));
        edit_.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit_.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        edit_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit_.setTabChangesFocus(true);
        edit_.setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        edit_.document()->setDocumentMargin(1);
        Place(edit_, at);
        QObject::connect(&edit_, &QPlainTextEdit::textChanged, std::move(edited));
    }

    // The widget's line breaks are LF; the program's are CR LF.
    std::string Shown() const override {
        QString typed = edit_.toPlainText();
        typed.replace(QChar(u'\n'), QStringLiteral("\r\n"));
        return ToBytes(typed);
    }
    void Show(std::string_view text) override {
        QString display = FromBytes(text);
        display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        edit_.setPlainText(display);
    }
    NativeWidget Widget() noexcept override { return &edit_; }

private:
    QPlainTextEdit edit_;
};

}  // namespace

std::unique_ptr<NativeMemo> MakeNativeMemo(NativeWidget parent, PixelBounds at, const FontChoice& font,
                                           std::function<void()> edited) {
    return std::make_unique<QtMemo>(parent, at, font, std::move(edited));
}

namespace {

class QtLabel final : public NativeLabel {
public:
    QtLabel(QWidget* parent, const PixelBounds& at, const FontChoice& font, std::string_view caption) : label_(parent) {
        label_.setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
        label_.setFont(QtFontFor(font));
        label_.setAutoFillBackground(true);
        label_.setTextFormat(Qt::PlainText);
        label_.setContentsMargins(0, 0, 0, 0);
        label_.setIndent(0);
        Place(label_, at);
        label_.resize(label_.sizeHint());  // sized to the caption, left edge kept
    }
    NativeWidget Widget() noexcept override { return &label_; }

private:
    QLabel label_;
};

}  // namespace

std::unique_ptr<NativeLabel> MakeNativeLabel(NativeWidget parent, PixelBounds at, const FontChoice& font,
                                             std::string_view caption) {
    return std::make_unique<QtLabel>(parent, at, font, caption);
}


}  // namespace tovrin::ui
