/*
 * Wraps one hidden-at-first Qt window as a form with caption, size, state, placement and events.
 * State and position may be set before Show, which raises OnShow on its first call and then
 * applies the stored state. A close, from Close or the close box, arrives in closeEvent, asks
 * RunCloseQuery and reaches OnClosed only if the query agrees. SetPosition, SetState and the
 * placement methods share `normalFrame`, the frame a maximized window returns to.
 */
#include "platform/ui/Form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <climits>

#include "platform/TerminationRequest.h"
#include "platform/ui/Dispatch.h"
#include "platform/ui/Latin1.h"

namespace tovrin::ui {

// The Qt window behind a form: hands its close to the form's close query.
class FormWidget final : public QWidget {
public:
    // CustomizeWindowHint drops the default decorations, so only the title bar and close button
    // are asked for, with no minimize or maximize button.
    explicit FormWidget(TForm& form)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          form_(form) {}

    // Both positions are only carried from SetPlacement to GetPlacement; they do not move the
    // window.
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    unsigned flags = 0;

    // The outer frame the window comes back to from the maximized state. The
    // window system keeps only the inner rectangle, and only once it knows
    // the frame, so the form keeps the frame itself.
    QRect normalFrame;

    [[nodiscard]] bool IsMaximized() const { return (windowState() & Qt::WindowMaximized) != 0; }

    // The outer frame the window has, or will have again, in the normal state.
    [[nodiscard]] QRect NormalFrame() const { return IsMaximized() && normalFrame.isValid() ? normalFrame : frameGeometry(); }

protected:
    // Recomputes `flags` at each state change: maximized then minimized gives
    // kPlacementRestoreToMaximized, normal then minimized gives 0, and leaving the minimized state
    // clears it.
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() != QEvent::WindowStateChange) return;
        const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        if (windowState() & Qt::WindowMinimized) {
            flags = (old & Qt::WindowMaximized) ? kPlacementRestoreToMaximized : 0;
        } else {
            flags = 0;
        }
    }

    void closeEvent(QCloseEvent* event) override {
        if (!form_.RunCloseQuery()) {
            event->ignore();
            return;
        }
        event->accept();
        // Runs last, once the close is accepted; for the main form TApplication quits its event
        // loop here.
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
    // The state last asked for through SetState. Changes the user makes are not written back, so
    // State() reads the window itself while it is visible.
    WindowState state = WindowState::Normal;
};

TForm::TForm() : impl_(std::make_unique<Impl>(*this)) {}

// Destroy runs in the destructor body, while `impl_` still exists for an OnDestroy handler that
// uses the form.
TForm::~TForm() { Destroy(); }

QWidget* TForm::Widget() const noexcept { return &impl_->widget; }

void TForm::SetCaption(std::string_view caption) { impl_->widget.setWindowTitle(FromBytes(caption)); }
std::string TForm::Caption() const { return ToBytes(impl_->widget.windowTitle()); }

// While maximized, only the remembered frame changes; SetState(Normal) moves the window there
// later.
void TForm::SetPosition(int left, int top) {
    FormWidget& widget = impl_->widget;
    widget.normalFrame = QRect(QPoint(left, top), widget.NormalFrame().size());
    if (!widget.IsMaximized()) widget.move(left, top);
}
// A fixed size also keeps the user from resizing the window.
void TForm::SetClientSize(int width, int height) { impl_->widget.setFixedSize(width, height); }
// Left, Top, Width and Height measure the outer frame, matching move(), which places the frame;
// the client sizes leave the decorations out.
int TForm::Left() const { return impl_->widget.frameGeometry().left(); }
int TForm::Top() const { return impl_->widget.frameGeometry().top(); }
int TForm::Width() const { return impl_->widget.frameGeometry().width(); }
int TForm::Height() const { return impl_->widget.frameGeometry().height(); }
int TForm::ClientWidth() const { return impl_->widget.width(); }
int TForm::ClientHeight() const { return impl_->widget.height(); }

WindowState TForm::State() const {
    const auto states = impl_->widget.windowState();
    if (!impl_->widget.isVisible()) return impl_->state;
    // Tested before maximized, because a window minimized from the maximized state carries both
    // bits.
    if (states & Qt::WindowMinimized) return WindowState::Minimized;
    if (states & Qt::WindowMaximized) return WindowState::Maximized;
    return WindowState::Normal;
}

void TForm::SetState(WindowState state) {
    FormWidget& widget = impl_->widget;
    impl_->state = state;
    // Must come before the state change: afterwards frameGeometry() would give the maximized
    // frame. An already maximized window keeps the frame it has stored.
    if (!widget.IsMaximized()) widget.normalFrame = widget.frameGeometry();
    if (!widget.isVisible()) return;
    switch (state) {
        case WindowState::Normal:
            widget.showNormal();
            // SetPosition or SetPlacement may have changed the frame while the window was
            // maximized, and Qt was not told then.
            widget.move(widget.normalFrame.topLeft());
            break;
        case WindowState::Minimized: widget.showMinimized(); break;
        case WindowState::Maximized: widget.showMaximized(); break;
    }
}

namespace {

// Squared distance from a point to a rectangle: 0 inside it.
long long DistanceSquared(const QRect& area, const QPoint& point) {
    // Zero between the edges, else the overshoot: for an area from 0 to 1919, x = 2000 gives 81.
    // The result is widened before squaring, which could overflow an int.
    const long long dx = std::max({area.left() - point.x(), 0, point.x() - area.right()});
    const long long dy = std::max({area.top() - point.y(), 0, point.y() - area.bottom()});
    return dx * dx + dy * dy;
}

// Moves `frame` onto the screen nearest to it when it lies on none.
QRect OntoAScreen(QRect frame) {
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) return frame;
    const QScreen* nearest = nullptr;
    long long best = LLONG_MAX;
    for (const QScreen* screen : screens) {
        // Any overlap, however small, leaves the frame where it is.
        if (screen->availableGeometry().intersects(frame)) return frame;
        const long long distance = DistanceSquared(screen->availableGeometry(), frame.center());
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    const QRect area = nearest->availableGeometry();
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires;
    // a frame wider than the area lines up with its left edge. With an area from 0 to 1919 and a
    // width of 300 the largest left is 1620, so 2500 becomes 1620.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    return frame;
}

}  // namespace

WindowPlacement TForm::GetPlacement() const {
    const FormWidget& widget = impl_->widget;
    WindowPlacement placement;
    placement.flags = widget.flags;
    const QRect frame = widget.NormalFrame();
    // Right and bottom are exclusive, unlike QRect::right(): left 100 and width 300 give 400, not
    // 399.
    placement.normalPosition = {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    placement.minPosition = {widget.minPosition.x(), widget.minPosition.y()};
    placement.maxPosition = {widget.maxPosition.x(), widget.maxPosition.y()};
    switch (State()) {
        case WindowState::Normal: placement.showCmd = kShowNormal; break;
        case WindowState::Minimized: placement.showCmd = kShowMinimized; break;
        case WindowState::Maximized: placement.showCmd = kShowMaximized; break;
    }
    return placement;
}

void TForm::SetPlacement(const WindowPlacement& placement) {
    FormWidget& widget = impl_->widget;
    widget.flags = placement.flags;
    widget.minPosition = {placement.minPosition.x, placement.minPosition.y};
    widget.maxPosition = {placement.maxPosition.x, placement.maxPosition.y};
    const Rect& normal = placement.normalPosition;
    // Only the left and top of the placement are used; the window keeps its own size. The minimum
    // of 1 matters because an empty rectangle intersects no screen.
    const QRect wanted(normal.left, normal.top, std::max(1, widget.NormalFrame().width()),
                       std::max(1, widget.NormalFrame().height()));
    const QRect onScreen = OntoAScreen(wanted);
    widget.normalFrame = QRect(onScreen.topLeft(), widget.NormalFrame().size());
    // A maximized window keeps standing where it is; the place applies when it is normal again.
    if (!widget.IsMaximized()) widget.move(onScreen.topLeft());
    // Comes after the move, since SetState records the current frame again. On a hidden window it
    // only stores the state for Show.
    switch (placement.showCmd) {
        case kShowHide:
            if (widget.isVisible()) widget.hide();
            break;
        case kShowMinimized:
        case kShowMinimizedNoActivate: SetState(WindowState::Minimized); break;
        case kShowMaximized: SetState(WindowState::Maximized); break;
        default: SetState(WindowState::Normal); break;
    }
}

bool TForm::Visible() const { return impl_->widget.isVisible(); }
bool TForm::Enabled() const { return impl_->widget.isEnabled(); }

void TForm::Show() {
    if (!impl_->shownOnce) {
        // Set before the event, so a Show called from within OnShow does not raise it again.
        impl_->shownOnce = true;
        Dispatch(this, OnShow);
        // The program was asked to end while the show event ran (its fetch
        // or its box): the window is closed from hidden, not shown first.
        if (platform::TerminationRequest::Requested()) return;
    }
    switch (impl_->state) {
        case WindowState::Normal: impl_->widget.show(); break;
        case WindowState::Minimized: impl_->widget.showMinimized(); break;
        case WindowState::Maximized: impl_->widget.showMaximized(); break;
    }
    impl_->widget.activateWindow();
}

bool TForm::RunCloseQuery() {
    // Without a handler, or with one that leaves the value alone, the form may close.
    bool canClose = true;
    if (OnCloseQuery) Dispatch(this, [&] { OnCloseQuery(canClose); });
    return canClose;
}

void TForm::Close() { impl_->widget.close(); }

void TForm::Destroy() {
    if (impl_->destroyed) return;
    // Set before the event, so OnDestroy runs once even if its handler calls Destroy or the
    // destructor follows.
    impl_->destroyed = true;
    Dispatch(this, OnDestroy);
}

}  // namespace tovrin::ui
