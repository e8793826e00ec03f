// A form's window on Qt: a QWidget with a caption and a close box only, and
// what it takes to place, maximize and frame it under real window managers.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <optional>

#include "ui/NativeForm.h"
#include "ui/qt/Latin1.h"

namespace tovrin::ui {

namespace {

// Squared distance from a point to a rectangle: 0 inside it.
long long DistanceSquared(const QRect& area, const QPoint& point) {
    const long long dx = std::max({area.left() - point.x(), 0, point.x() - area.right()});
    const long long dy = std::max({area.top() - point.y(), 0, point.y() - area.bottom()});
    return dx * dx + dy * dy;
}

// The work area of the screen nearest to `frame`, or none when the frame
// already stands on some screen.
std::optional<QRect> RescueArea(const QRect& frame) {
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) return std::nullopt;
    const QScreen* nearest = nullptr;
    long long best = LLONG_MAX;
    for (const QScreen* screen : screens) {
        if (screen->availableGeometry().intersects(frame)) return std::nullopt;
        const long long distance = DistanceSquared(screen->availableGeometry(), frame.center());
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest->availableGeometry();
}

// Moves `frame` as little as needed to have all of it inside `area`, or its
// top-left part where it is larger.
QRect Within(QRect frame, const QRect& area) {
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    return frame;
}

// The Qt window behind a form: hands its close to the form.
class FormWidget final : public QWidget {
public:
    explicit FormWidget(std::function<bool()> closeAsked)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          closeAsked_(std::move(closeAsked)) {
        QObject::connect(&maximizeTimer_, &QTimer::timeout, this, [this] { MaximizeStepTick(); });
    }

    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    unsigned flags = 0;

    // Where the outer frame stands in the normal state, also while the
    // window is maximized: the window system keeps only the inner rectangle
    // of the normal state, and only once it knows the frame.
    QPoint normalTopLeft;

    // The frame the window manager put around the window in the normal
    // state, once it has framed it; a maximized frame may differ.
    std::optional<QMargins> normalMargins;

    // A place brought back from off every screen, while the window manager
    // has not framed the window yet: the whole frame belongs inside this area
    // once its size is known.
    std::optional<QRect> rescueArea;

    // A window that starts maximized is first shown normal, so that the
    // window manager frames it as a normal window and its normal frame is
    // known, and is then hidden and shown again maximized: a window manager
    // need not maximize a fixed-size window that is already on the screen
    // (openbox does not), but it takes the state the window is mapped with.
    // Each step waits for the window system; should the window come back
    // normal, the steps are taken again.
    void MaximizeOnceFramed() {
        maximizeStep_ = MaximizeStep::WaitMapped;
        maximizeChecksLeft_ = kMaximizeChecks;
        if (!maximizeTimer_.isActive()) maximizeTimer_.start(kMaximizeCheckMs);
        show();
    }
    void StopMaximizing() {
        maximizeStep_ = MaximizeStep::None;
        maximizeTimer_.stop();
    }
    [[nodiscard]] bool Maximizing() const { return maximizeStep_ != MaximizeStep::None; }

    [[nodiscard]] bool IsMaximized() const { return (windowState() & Qt::WindowMaximized) != 0; }

    // The frame around the inner rectangle as it stands now; none before the
    // window system has framed the window.
    [[nodiscard]] QMargins CurrentMargins() const {
        const QRect frame = frameGeometry();
        const QRect inner = geometry();
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    }

    // The outer frame the window has, or will have again, in the normal state.
    [[nodiscard]] QRect NormalFrame() const {
        if (!IsMaximized()) return frameGeometry();
        const QMargins margins = normalMargins.value_or(CurrentMargins());
        return {normalTopLeft, size().grownBy(margins)};
    }

    // Watches the window system's window for its mapping and framing.
    void WatchWindow() {
        if (watching_ || windowHandle() == nullptr) return;
        watching_ = true;
        windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == windowHandle() &&
            (event->type() == QEvent::Expose || event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            FramePossiblyKnown();
        }
        return QWidget::eventFilter(watched, event);
    }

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
        if (closeAsked_()) {
            event->accept();
        } else {
            event->ignore();
        }
    }

private:
    enum class MaximizeStep { None, WaitMapped, WaitUnmapped, WaitMaximized };
    static constexpr int kMaximizeCheckMs = 20;
    static constexpr int kMaximizeChecks = 250;  // about five seconds in all
    static constexpr int kMaximizedChecksToStick = 10;

    void MaximizeStepTick() {
        if (--maximizeChecksLeft_ < 0) {
            StopMaximizing();
            return;
        }
        const bool exposed = windowHandle() != nullptr && windowHandle()->isExposed();
        switch (maximizeStep_) {
            case MaximizeStep::None: maximizeTimer_.stop(); break;
            case MaximizeStep::WaitMapped:
                if (!exposed || windowState() != Qt::WindowNoState) break;
                normalTopLeft = frameGeometry().topLeft();
                hide();
                maximizeStep_ = MaximizeStep::WaitUnmapped;
                break;
            case MaximizeStep::WaitUnmapped:
                if (exposed) break;
                showMaximized();
                maximizedChecks_ = 0;
                maximizeStep_ = MaximizeStep::WaitMaximized;
                break;
            case MaximizeStep::WaitMaximized:
                if (!exposed) break;
                if (!IsMaximized()) {
                    maximizeStep_ = MaximizeStep::WaitMapped;  // mapped normal after all: once more
                } else if (++maximizedChecks_ >= kMaximizedChecksToStick) {
                    StopMaximizing();
                }
                break;
        }
    }

    // Once the window manager has framed the window, its frame is known:
    // remember it for the normal state, and finish a rescue from off the
    // screens with the whole frame rather than the inner rectangle alone.
    void FramePossiblyKnown() {
        const QMargins margins = CurrentMargins();
        if (margins.isNull()) return;
        if (windowState() == Qt::WindowNoState) {
            normalMargins = margins;
            if (rescueArea) {
                const QRect frame = frameGeometry();
                const QRect inside = Within(frame, *rescueArea);
                rescueArea.reset();
                if (inside != frame) move(inside.topLeft());
            }
        }
    }

    std::function<bool()> closeAsked_;
    bool watching_ = false;
    QTimer maximizeTimer_;
    MaximizeStep maximizeStep_ = MaximizeStep::None;
    int maximizeChecksLeft_ = 0;
    int maximizedChecks_ = 0;
};

// Qt gives a plain top-level widget the role of a window's inner area, which
// screen readers hear as a "filler"; a form is a window, announced as a frame.
QAccessibleInterface* FormAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget")) return nullptr;
    auto* form = dynamic_cast<FormWidget*>(object);
    return form != nullptr ? new QAccessibleWidget(form, QAccessible::Window) : nullptr;
}

}  // namespace

class NativeForm::Port {
public:
    explicit Port(Events events) : widget_(std::move(events.closeAsked)) {
        static const bool installed = [] {
            QAccessible::installFactory(FormAccessible);
            return true;
        }();
        (void)installed;
    }

    void SetCaption(std::string_view caption) { widget_.setWindowTitle(FromBytes(caption)); }
    std::string Caption() const { return ToBytes(widget_.windowTitle()); }

    void SetPosition(int left, int top) {
        widget_.normalTopLeft = QPoint(left, top);
        widget_.rescueArea.reset();
        if (!widget_.IsMaximized()) widget_.move(left, top);
    }
    void SetClientSize(int width, int height) { widget_.setFixedSize(width, height); }
    Rect Frame() const {
        const QRect frame = widget_.frameGeometry();
        return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    }
    int ClientWidth() const { return widget_.width(); }
    int ClientHeight() const { return widget_.height(); }

    WindowState State() const {
        const auto states = widget_.windowState();
        if (!widget_.isVisible() || widget_.Maximizing()) return state_;
        if (states & Qt::WindowMinimized) return WindowState::Minimized;
        if (states & Qt::WindowMaximized) return WindowState::Maximized;
        return WindowState::Normal;
    }

    void SetState(WindowState state) {
        state_ = state;
        widget_.StopMaximizing();
        if (!widget_.IsMaximized()) widget_.normalTopLeft = widget_.frameGeometry().topLeft();
        if (!widget_.isVisible()) return;
        switch (state) {
            case WindowState::Normal: {
                const QPoint normal = widget_.normalTopLeft;
                widget_.showNormal();
                widget_.move(normal);
                break;
            }
            case WindowState::Minimized: widget_.showMinimized(); break;
            case WindowState::Maximized: widget_.showMaximized(); break;
        }
    }

    bool Visible() const { return widget_.isVisible(); }
    bool Enabled() const { return widget_.isEnabled(); }

    void Show() {
        // The window system's window exists from here on, so its mapping and
        // framing are seen from the start.
        widget_.winId();
        widget_.WatchWindow();
        switch (state_) {
            case WindowState::Normal: widget_.show(); break;
            case WindowState::Minimized: widget_.showMinimized(); break;
            case WindowState::Maximized:
                if ((widget_.isVisible() && widget_.windowHandle()->isExposed()) || widget_.normalMargins) {
                    widget_.showMaximized();
                } else {
                    widget_.MaximizeOnceFramed();
                }
                break;
        }
        widget_.activateWindow();
    }

    void AskToClose() { widget_.close(); }

    WindowPlacement GetPlacement() const {
        WindowPlacement placement;
        placement.flags = widget_.flags;
        const QRect frame = widget_.NormalFrame();
        placement.normalPosition = {frame.left(), frame.top(), frame.left() + frame.width(),
                                    frame.top() + frame.height()};
        placement.minPosition = {widget_.minPosition.x(), widget_.minPosition.y()};
        placement.maxPosition = {widget_.maxPosition.x(), widget_.maxPosition.y()};
        switch (State()) {
            case WindowState::Normal: placement.showCmd = kShowNormal; break;
            case WindowState::Minimized: placement.showCmd = kShowMinimized; break;
            case WindowState::Maximized: placement.showCmd = kShowMaximized; break;
        }
        return placement;
    }

    void SetPlacement(const WindowPlacement& placement) {
        widget_.flags = placement.flags;
        widget_.minPosition = {placement.minPosition.x, placement.minPosition.y};
        widget_.maxPosition = {placement.maxPosition.x, placement.maxPosition.y};
        const Rect& normal = placement.normalPosition;
        const QRect normalFrame = widget_.NormalFrame();
        const QRect wanted(normal.left, normal.top, std::max(1, normalFrame.width()),
                           std::max(1, normalFrame.height()));
        // A place on no screen (one on a monitor that is gone) is brought onto
        // the nearest one, the whole outer frame. Before the window manager has
        // framed the window only the inner size is known; the rescue is finished
        // once the frame is there.
        const std::optional<QRect> area = RescueArea(wanted);
        const QRect onScreen = area ? Within(wanted, *area) : wanted;
        const bool framed = !widget_.CurrentMargins().isNull() || widget_.normalMargins.has_value();
        if (area) {
            widget_.rescueArea = framed ? std::nullopt : area;
        } else if (wanted.topLeft() != widget_.normalTopLeft) {
            widget_.rescueArea.reset();  // a new place; applying the rescued one again keeps the rescue
        }
        widget_.normalTopLeft = onScreen.topLeft();
        // A maximized window keeps standing where it is; the place applies when it is normal again.
        if (!widget_.IsMaximized()) widget_.move(onScreen.topLeft());
        switch (placement.showCmd) {
            case kShowHide:
                if (widget_.isVisible()) widget_.hide();
                break;
            case kShowMinimized:
            case kShowMinimizedNoActivate: SetState(WindowState::Minimized); break;
            case kShowMaximized: SetState(WindowState::Maximized); break;
            default: SetState(WindowState::Normal); break;
        }
    }

    NativeWidget Widget() noexcept { return &widget_; }

private:
    FormWidget widget_;
    // The state the window takes when it is shown; while it is visible and
    // settled, the window system keeps it.
    WindowState state_ = WindowState::Normal;
};

NativeForm::NativeForm(Events events) : port_(std::make_unique<Port>(std::move(events))) {}
NativeForm::~NativeForm() = default;
void NativeForm::SetCaption(std::string_view caption) { port_->SetCaption(caption); }
std::string NativeForm::Caption() const { return port_->Caption(); }
void NativeForm::SetPosition(int left, int top) { port_->SetPosition(left, top); }
void NativeForm::SetClientSize(int width, int height) { port_->SetClientSize(width, height); }
Rect NativeForm::Frame() const { return port_->Frame(); }
int NativeForm::ClientWidth() const { return port_->ClientWidth(); }
int NativeForm::ClientHeight() const { return port_->ClientHeight(); }
WindowState NativeForm::State() const { return port_->State(); }
void NativeForm::SetState(WindowState state) { port_->SetState(state); }
bool NativeForm::Visible() const { return port_->Visible(); }
bool NativeForm::Enabled() const { return port_->Enabled(); }
void NativeForm::Show() { port_->Show(); }
void NativeForm::AskToClose() { port_->AskToClose(); }
WindowPlacement NativeForm::GetPlacement() const { return port_->GetPlacement(); }
void NativeForm::SetPlacement(const WindowPlacement& placement) { port_->SetPlacement(placement); }
NativeWidget NativeForm::Widget() const noexcept { return port_->Widget(); }

}  // namespace tovrin::ui
