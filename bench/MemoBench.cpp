// Times how long the window's text box takes to take a reply of the worst
// shapes at the body limit: the text is set into a real TMemo in a shown form,
// and the time runs until the box has been laid out and painted. Run it under
// QT_QPA_PLATFORM=offscreen, or under X (Xvfb) to see the xcb figures.
// Usage: tovrin_memo_bench [bytes]   (default: the reply body limit)
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "net/IdHTTP.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/Form.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Shape {
    const char* name;
    std::function<std::string(std::size_t)> make;
};

std::string Repeat(std::string_view unit, std::size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() < size) text.append(unit.substr(0, size - text.size()));
    return text;
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Lays out and paints the box now, as the event loop would once the refresh returns.
void Settle(QWidget& box) {
    box.repaint();
    QApplication::processEvents();
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t size =
        argc > 1 ? static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10)) : tovrin::net::TIdHTTP::kMaxBodyBytes;
    tovrin::ui::TApplication application(argc, argv);
    tovrin::ui::TForm form;
    const int textHeight = tovrin::ui::TextHeightAt(tovrin::ui::ScreenPixelsPerInch());
    tovrin::ui::TMemo memo(form, {0, 0, 97, 19}, textHeight, tovrin::ui::ScreenPixelsPerInch());
    form.SetClientSize(181, 23);
    form.Show();
    QWidget& box = *memo.Widget();
    box.setFocus();
    Settle(box);

    const std::vector<Shape> shapes = {
        {"one line of words", [](std::size_t n) { return Repeat("10.0.0.1 ", n); }},
        {"no line break, no blank", [](std::size_t n) { return Repeat("x", n); }},
        {"many short lines (CR LF)", [](std::size_t n) { return Repeat("1\r\n", n); }},
        {"many empty lines (LF)", [](std::size_t n) { return Repeat("\n", n); }},
    };
    std::printf("body bytes: %zu (platform %s)\n", size, qPrintable(QApplication::platformName()));
    for (const Shape& shape : shapes) {
        const std::string text = shape.make(size);
        auto start = Clock::now();
        memo.SetText(text);
        const double setMs = MillisecondsSince(start);
        start = Clock::now();
        Settle(box);
        const double paintMs = MillisecondsSince(start);

        // A hostile service sends a different body of the same shape at the next refresh.
        std::string next = text;
        next.back() = next.back() == 'y' ? 'z' : 'y';
        start = Clock::now();
        memo.SetText(next);
        Settle(box);
        const double replaceMs = MillisecondsSince(start);
        // The next refresh brings the same body: it is compared with the text, nothing more.
        start = Clock::now();
        const bool exact = memo.TextEquals(next);
        const double compareMs = MillisecondsSince(start);

        // One key typed at the end of what the box shows.
        start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(&box, &press);
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&box, &typed);
        Settle(box);
        const double typeMs = MillisecondsSince(start);

        std::printf(
            "%-25s set %7.1f ms  layout+paint %6.1f ms  replace %7.1f ms  compare %6.1f ms  type %6.1f ms  "
            "bytes kept: %s\n",
            shape.name, setMs, paintMs, replaceMs, compareMs, typeMs, exact ? "yes" : "NO");
        std::fflush(stdout);
    }
    std::printf("peak memory: %ld MB\n", PeakKilobytes() / 1024);
    return 0;
}
