// The application on Qt: a QApplication whose every event is a dispatch
// boundary, the termination request watched from whichever loop runs, and a
// minimize that waits for the window manager.
#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include "platform/TerminationRequest.h"
#include "ui/Application.h"
#include "ui/Dispatch.h"
#include "ui/qt/DisplayGuard.h"
#include "ui/Form.h"
#include "ui/MessageBox.h"
#include "ui/NativeApplication.h"
#include "ui/qt/Latin1.h"

namespace tovrin::ui {
namespace {

using platform::TerminationRequest;

// A Wayland client cannot place its own window, so a remembered position
// would be lost there. Where XWayland is at hand (DISPLAY is set) the program
// runs through it, unless the user chose a platform with QT_QPA_PLATFORM.
void PreferAPlatformThatPlacesWindows() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if ((chosen == nullptr || *chosen == '\0') && wayland != nullptr && *wayland != '\0' && x11 != nullptr &&
        *x11 != '\0') {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
}

// The program lays its window out in screen pixels and scales it itself by the
// screen's logical resolution (the font by resolution / 96, the layout by the
// height of "0" against 13), and it stores placements in screen pixels so
// that a settings file means the same on every machine. Qt's own high-DPI
// scaling would put device-independent pixels under all of that (at 120 dots
// per inch it reports 96 and scales by 1.25 again), so it is turned off,
// unless the user set one of Qt's scaling variables.
void WorkInScreenPixels() {
    for (const char* name : {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_USE_PHYSICAL_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY",
                             "QT_DEVICE_PIXEL_RATIO"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return;
    }
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
}

void PrepareEnvironment() {
    PreferAPlatformThatPlacesWindows();
    WorkInScreenPixels();
}

// How often, and how long, a posted minimize looks whether the window
// manager has mapped the main window yet: about five seconds in all.
constexpr int kMinimizeCheckMs = 20;
constexpr int kMinimizeChecks = 250;

// The loop's own boundary: a failure that leaves the handling of any event is
// reported with the application as sender, and the loop goes on.
class GuardedApplication final : public QApplication {
public:
    GuardedApplication(int& argc, char** argv, const TApplication& owner) : QApplication(argc, argv), owner_(owner) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ReportFailure(&owner_, std::current_exception());
            return false;
        }
    }

private:
    const TApplication& owner_;
};

}  // namespace

class NativeApplication::Port {
public:
    Port(TApplication& owner, int& argc, char** argv) : owner_(owner), app_(argc, argv, owner) {
        displayGuard_.Release();
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON.png")));
        // The program ends when its main window closes, not when the last window does:
        // an error box closing while the main window is still hidden must not end it.
        QApplication::setQuitOnLastWindowClosed(false);
        minimizeTimer_.setInterval(kMinimizeCheckMs);
        QObject::connect(&minimizeTimer_, &QTimer::timeout, [this] { MinimizeOnceMapped(); });
    }

    std::string SetTitle(std::string_view title) {
        // Window systems group and label the program's windows by this name.
        QApplication::setApplicationName(FromBytes(title));
        return std::string(title);
    }

    void ShowMainForm(TForm& form) { form.Show(); }
    void RunLoop() { QApplication::exec(); }
    void EndLoop() { QApplication::quit(); }
    void RunEnded() {}

    void Minimize() {
        if (QWidget* widget = MainWidget()) widget->showMinimized();
    }

    void PostMinimize() {
        minimizeChecksLeft_ = kMinimizeChecks;
        minimize_ = PendingMinimize::WaitingForMap;
        minimizeTimer_.start();
    }

    bool Minimized() const {
        const QWidget* widget = MainWidget();
        return widget != nullptr && widget->isMinimized();
    }

    void MainFormChanged() { StopMinimizing(); }

    void CloseOnTerminationSignals() {
        TerminationRequest::Install();
        if (terminationNotifier_ || TerminationRequest::Descriptor() < 0) return;
        terminationNotifier_ =
            std::make_unique<QSocketNotifier>(TerminationRequest::Descriptor(), QSocketNotifier::Read);
        // Fires in whichever loop runs: the main loop, or the loop of an open box,
        // also one opened before the main loop started. The descriptor stays
        // readable, so this is the only time it is listened to.
        QObject::connect(terminationNotifier_.get(), &QSocketNotifier::activated, [this] {
            terminationNotifier_->setEnabled(false);
            CloseModalBoxes();
            // Ends every loop that runs now and keeps new ones from running: the
            // code that waits in them unwinds, and Run() closes the window.
            QApplication::exit(0);
        });
    }

private:
    // A minimize asked for and not done yet. None: nothing waits. WaitingForMap:
    // the window is not on the screen yet (still in its show event, behind an
    // error box, or not mapped by the window manager). Asked: showMinimized
    // has been called on the mapped window; done once the window manager has
    // taken it off the screen minimized, asked again should it come back normal.
    enum class PendingMinimize { None, WaitingForMap, Asked };

    [[nodiscard]] QWidget* MainWidget() const {
        const TForm* form = owner_.MainForm();
        return form != nullptr ? form->Widget() : nullptr;
    }

    void StopMinimizing() {
        minimizeTimer_.stop();
        minimize_ = PendingMinimize::None;
    }

    // A window manager maps a new window when it gets to it; a minimize asked
    // for before that is lost, and the window comes up normal.
    void MinimizeOnceMapped() {
        QWidget* widget = MainWidget();
        if (widget == nullptr || --minimizeChecksLeft_ < 0) {
            StopMinimizing();
            return;
        }
        const QWindow* window = widget->windowHandle();
        if (window == nullptr || !widget->isVisible()) return;
        if (window->isExposed()) {
            if (!widget->isMinimized() || minimize_ != PendingMinimize::Asked) {
                widget->showMinimized();
                minimize_ = PendingMinimize::Asked;
            }
            return;
        }
        if (minimize_ == PendingMinimize::Asked && widget->isMinimized()) StopMinimizing();
    }

    TApplication& owner_;
    DisplayGuard displayGuard_;  // before `app_`: it watches the display connection that `app_` makes
    GuardedApplication app_;
    QTimer minimizeTimer_;
    int minimizeChecksLeft_ = 0;
    PendingMinimize minimize_ = PendingMinimize::None;
    std::unique_ptr<QSocketNotifier> terminationNotifier_;
};

NativeApplication::NativeApplication(TApplication& application, int& argc, char** argv) {
    // Before anything of Qt's exists: it reads these once.
    PrepareEnvironment();
    port_ = std::make_unique<Port>(application, argc, argv);
}
NativeApplication::~NativeApplication() = default;
std::string NativeApplication::SetTitle(std::string_view title) { return port_->SetTitle(title); }
void NativeApplication::ShowMainForm(TForm& form) { port_->ShowMainForm(form); }
void NativeApplication::RunLoop() { port_->RunLoop(); }
void NativeApplication::EndLoop() { port_->EndLoop(); }
void NativeApplication::RunEnded() { port_->RunEnded(); }
void NativeApplication::Minimize() { port_->Minimize(); }
void NativeApplication::PostMinimize() { port_->PostMinimize(); }
bool NativeApplication::Minimized() const { return port_->Minimized(); }
void NativeApplication::MainFormChanged() { port_->MainFormChanged(); }
void NativeApplication::CloseOnTerminationSignals() { port_->CloseOnTerminationSignals(); }

int TApplication::ScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().width() : 0;
}

int TApplication::ScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().height() : 0;
}

}  // namespace tovrin::ui
