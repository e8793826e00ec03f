/*
 * Routes Qt's messages through WhileConnecting from a guard's construction until its release. A
 * fatal message ends the process inside that handler, while others queue in gHeld. Release
 * reinstates the earlier handler and replays the queue in arrival order. The state is global
 * because a Qt handler is a plain function without an object.
 */
#include "ui/qt/DisplayGuard.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tovrin::ui {
namespace {

struct HeldMessage {
    QtMsgType type;
    // Owns its characters, since the context's category pointer need not outlive the handler call.
    std::string category;
    QString text;
};

QtMessageHandler gPrevious = nullptr;
// Only the GUI thread runs while the toolkit starts.
std::vector<HeldMessage> gHeld;

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

void WhileConnecting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const std::string line = DisplayGuard::NoDisplayMessage() + "\n";
        // Unbuffered, because _exit flushes no stdio streams.
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        // Nothing has been saved or opened that an exit handler would need to close.
        ::_exit(1);
    }
    gHeld.push_back({type, context.category != nullptr ? context.category : "", text});
}

}  // namespace

DisplayGuard::DisplayGuard() {
    // One guard at a time: a second would save WhileConnecting itself as gPrevious.
    gPrevious = qInstallMessageHandler(WhileConnecting);
}

DisplayGuard::~DisplayGuard() { Release(); }

void DisplayGuard::Release() {
    if (released_) return;
    released_ = true;
    // Must precede the replay, or qt_message_output would feed the messages back into gHeld.
    qInstallMessageHandler(gPrevious);
    std::vector<HeldMessage> held;
    held.swap(gHeld);
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
}

std::string DisplayGuard::NoDisplayMessage() {
    const std::string platform = EnvironmentValue("QT_QPA_PLATFORM");
    const std::string x11 = EnvironmentValue("DISPLAY");
    const std::string wayland = EnvironmentValue("WAYLAND_DISPLAY");
    std::string reason;
    if (!platform.empty()) {
        reason = "the window platform \"" + platform + "\" could not be started";
    } else if (x11.empty() && wayland.empty()) {
        reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    } else {
        // DISPLAY wins: with ":0" and "wayland-0" both set, the line names ":0".
        reason = "the display \"" + (x11.empty() ? wayland : x11) + "\" cannot be reached";
    }
    return "tovrin: cannot open a window: " + reason + ".";
}

}  // namespace tovrin::ui
