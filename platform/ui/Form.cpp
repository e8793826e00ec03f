#include "platform/ui/Form.h"

#include <QCloseEvent>
#include <QWidget>

#include "platform/ui/Dispatch.h"
#include "platform/ui/Latin1.h"

namespace tovrin::ui {

// The Qt window behind a form: hands its close to the form's close query.
class FormWidget final : public QWidget {
public:
    explicit FormWidget(TForm& form)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          form_(form) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!form_.RunCloseQuery()) {
            event->ignore();
            return;
        }
        event->accept();
        if (form_.OnClosed) form_.OnClosed();
    }

private:
    TForm& form_;
};

class TForm::Impl {
public:
    explicit Impl(TForm& form) : widget(form) {}
    FormWidget widget;
    bool shownOnce = false;
    bool destroyed = false;
    WindowState state = WindowState::Normal;
};

TForm::TForm() : impl_(std::make_unique<Impl>(*this)) {}

TForm::~TForm() { Destroy(); }

QWidget* TForm::Widget() const noexcept { return &impl_->widget; }

void TForm::SetCaption(std::string_view caption) { impl_->widget.setWindowTitle(FromBytes(caption)); }
std::string TForm::Caption() const { return ToBytes(impl_->widget.windowTitle()); }

void TForm::SetPosition(int left, int top) { impl_->widget.move(left, top); }
void TForm::SetClientSize(int width, int height) { impl_->widget.setFixedSize(width, height); }
int TForm::Left() const { return impl_->widget.frameGeometry().left(); }
int TForm::Top() const { return impl_->widget.frameGeometry().top(); }
int TForm::Width() const { return impl_->widget.frameGeometry().width(); }
int TForm::Height() const { return impl_->widget.frameGeometry().height(); }
int TForm::ClientWidth() const { return impl_->widget.width(); }
int TForm::ClientHeight() const { return impl_->widget.height(); }

WindowState TForm::State() const {
    const auto states = impl_->widget.windowState();
    if (!impl_->widget.isVisible()) return impl_->state;
    if (states & Qt::WindowMinimized) return WindowState::Minimized;
    if (states & Qt::WindowMaximized) return WindowState::Maximized;
    return WindowState::Normal;
}

void TForm::SetState(WindowState state) {
    impl_->state = state;
    if (!impl_->widget.isVisible()) return;
    switch (state) {
        case WindowState::Normal: impl_->widget.showNormal(); break;
        case WindowState::Minimized: impl_->widget.showMinimized(); break;
        case WindowState::Maximized: impl_->widget.showMaximized(); break;
    }
}

bool TForm::Visible() const { return impl_->widget.isVisible(); }
bool TForm::Enabled() const { return impl_->widget.isEnabled(); }

void TForm::Show() {
    if (!impl_->shownOnce) {
        impl_->shownOnce = true;
        Dispatch(this, OnShow);
    }
    switch (impl_->state) {
        case WindowState::Normal: impl_->widget.show(); break;
        case WindowState::Minimized: impl_->widget.showMinimized(); break;
        case WindowState::Maximized: impl_->widget.showMaximized(); break;
    }
    impl_->widget.activateWindow();
}

bool TForm::RunCloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) Dispatch(this, [&] { OnCloseQuery(canClose); });
    return canClose;
}

void TForm::Close() { impl_->widget.close(); }

void TForm::Destroy() {
    if (impl_->destroyed) return;
    impl_->destroyed = true;
    Dispatch(this, OnDestroy);
}

}  // namespace tovrin::ui
