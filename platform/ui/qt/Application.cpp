#include "platform/ui/Application.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include "platform/TerminationRequest.h"
#include "platform/ui/Dispatch.h"
#include "platform/ui/DisplayGuard.h"
#include "platform/ui/Form.h"
#include "platform/ui/qt/Latin1.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiTestSeam.h"

namespace tovrin::ui {
namespace {

using platform::TerminationRequest;

TApplication* gInstance = nullptr;

}  // namespace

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

class TApplication::Impl {
public:
    Impl(int& argc, char** argv, const TApplication& owner) : app(argc, argv, owner) { displayGuard.Release(); }
    DisplayGuard displayGuard;  // first: it watches the display connection that `app` makes
    GuardedApplication app;
    std::string title;
    TForm* mainForm = nullptr;
    // A minimize waiting for the window manager to map the main window.
    QTimer minimizeTimer;
    int minimizeChecksLeft = 0;
    bool minimizeRequested = false;
    bool mainFormClosed = false;
    std::unique_ptr<QSocketNotifier> terminationNotifier;
};

namespace {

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

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : impl_((PrepareEnvironment(), std::make_unique<Impl>(argc, argv, *this))) {
    gInstance = this;
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON.png")));
    // The program ends when its main window closes, not when the last window does:
    // an error box closing while the main window is still hidden must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    impl_->minimizeTimer.setInterval(kMinimizeCheckMs);
    QObject::connect(&impl_->minimizeTimer, &QTimer::timeout, [this] { MinimizeOnceMapped(); });
}

TApplication::~TApplication() { gInstance = nullptr; }

TApplication* TApplication::Instance() noexcept { return gInstance; }

void TApplication::SetTitle(std::string_view title) {
    impl_->title = std::string(title);
    // Window systems group and label the program's windows by this name.
    QApplication::setApplicationName(FromBytes(title));
}

const std::string& TApplication::Title() const noexcept { return impl_->title; }

void TApplication::SetMainForm(TForm& form) {
    impl_->minimizeTimer.stop();  // a minimize waiting was for another window
    impl_->mainForm = &form;
    impl_->mainFormClosed = false;
    form.OnClosed = [this] {
        impl_->mainFormClosed = true;
        QApplication::quit();
    };
}

TForm* TApplication::MainForm() const noexcept { return impl_->mainForm; }

void ForTesting::ClearMainForm() noexcept {
    TApplication* application = TApplication::Instance();
    if (application == nullptr) return;
    application->impl_->minimizeTimer.stop();
    application->impl_->mainForm = nullptr;
}

int TApplication::Run() {
    // A termination requested before this point, or during the show (which
    // then leaves the window hidden), ends the run without its loop.
    if (impl_->mainForm != nullptr && !TerminationRequest::Requested()) impl_->mainForm->Show();
    if (!TerminationRequest::Requested()) QApplication::exec();
    // The loop ended for a termination request: the window closes the way
    // its close box closes it, once.
    if (TerminationRequest::Requested() && impl_->mainForm != nullptr && !impl_->mainFormClosed) {
        impl_->mainForm->Close();
    }
    return 0;
}

void TApplication::Minimize() {
    if (impl_->mainForm != nullptr) impl_->mainForm->Widget()->showMinimized();
}

void TApplication::PostMinimize() {
    impl_->minimizeChecksLeft = kMinimizeChecks;
    impl_->minimizeRequested = false;
    impl_->minimizeTimer.start();
}

// A window manager maps a new window when it gets to it; a minimize asked for
// before that is lost, and the window comes up normal. So the minimize waits
// until the window is on the screen (exposed), is asked for then, and counts
// as done once the window manager has taken the window off the screen in the
// minimized state. Should the window come back normal, it is asked again.
void TApplication::MinimizeOnceMapped() {
    QWidget* widget = impl_->mainForm != nullptr ? impl_->mainForm->Widget() : nullptr;
    if (widget == nullptr || --impl_->minimizeChecksLeft < 0) {
        impl_->minimizeTimer.stop();
        return;
    }
    // Still in its show event, behind an error box, say: not yet.
    const QWindow* window = widget->windowHandle();
    if (window == nullptr || !widget->isVisible()) return;
    if (window->isExposed()) {
        if (!widget->isMinimized() || !impl_->minimizeRequested) {
            widget->showMinimized();
            impl_->minimizeRequested = true;
        }
        return;
    }
    if (impl_->minimizeRequested && widget->isMinimized()) impl_->minimizeTimer.stop();
}

int TApplication::ScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().width() : 0;
}

int TApplication::ScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().height() : 0;
}

bool TApplication::Minimized() const {
    return impl_->mainForm != nullptr && impl_->mainForm->Widget()->isMinimized();
}

void TApplication::CloseOnTerminationSignals() {
    TerminationRequest::Install();
    if (impl_->terminationNotifier || TerminationRequest::Descriptor() < 0) return;
    impl_->terminationNotifier =
        std::make_unique<QSocketNotifier>(TerminationRequest::Descriptor(), QSocketNotifier::Read);
    // Fires in whichever loop runs: the main loop, or the loop of an open box,
    // also one opened before the main loop started. The descriptor stays
    // readable, so this is the only time it is listened to.
    QObject::connect(impl_->terminationNotifier.get(), &QSocketNotifier::activated, [this] {
        impl_->terminationNotifier->setEnabled(false);
        CloseModalBoxes();
        // Ends every loop that runs now and keeps new ones from running: the
        // code that waits in them unwinds, and Run() closes the window.
        QApplication::exit(0);
    });
}

}  // namespace tovrin::ui
