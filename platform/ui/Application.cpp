#include "platform/ui/Application.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/ui/Dispatch.h"
#include "platform/ui/DisplayGuard.h"
#include "platform/ui/Form.h"
#include "platform/ui/Latin1.h"

namespace tovrin::ui {
namespace {

TApplication* gInstance = nullptr;
int gSignalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the loop picks the byte up.
void OnTerminationSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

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
    std::unique_ptr<QSocketNotifier> signalNotifier;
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

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : impl_((PreferAPlatformThatPlacesWindows(), std::make_unique<Impl>(argc, argv, *this))) {
    gInstance = this;
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON.png")));
    // The program ends when its main window closes, not when the last window does:
    // an error box closing while the main window is still hidden must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() {
    if (gSignalPipe[0] >= 0) {
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) std::signal(signal, SIG_DFL);
        impl_->signalNotifier.reset();
        ::close(gSignalPipe[0]);
        ::close(gSignalPipe[1]);
        gSignalPipe[0] = gSignalPipe[1] = -1;
    }
    gInstance = nullptr;
}

TApplication* TApplication::Instance() noexcept { return gInstance; }

void TApplication::SetTitle(std::string_view title) {
    impl_->title = std::string(title);
    // Window systems group and label the program's windows by this name.
    QApplication::setApplicationName(FromBytes(title));
}

const std::string& TApplication::Title() const noexcept { return impl_->title; }

void TApplication::SetMainForm(TForm& form) {
    impl_->mainForm = &form;
    form.OnClosed = [] { QApplication::quit(); };
}

TForm* TApplication::MainForm() const noexcept { return impl_->mainForm; }

void TApplication::ClearMainForm() noexcept { impl_->mainForm = nullptr; }

int TApplication::Run() {
    if (impl_->mainForm != nullptr) impl_->mainForm->Show();
    QApplication::exec();
    return 0;
}

void TApplication::Minimize() {
    if (impl_->mainForm != nullptr) impl_->mainForm->Widget()->showMinimized();
}

void TApplication::PostMinimize() {
    QTimer::singleShot(0, &impl_->app, [this] { Minimize(); });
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
    if (gSignalPipe[0] >= 0) return;
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    impl_->signalNotifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(impl_->signalNotifier.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (impl_->mainForm != nullptr) {
            impl_->mainForm->Close();
        } else {
            QApplication::quit();
        }
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

std::string TApplication::ExecutablePath() {
    std::array<char, 4096> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    return std::string(path.data(), static_cast<std::size_t>(length));
}

}  // namespace tovrin::ui
