// The program as it ships, with one addition for process tests: each message
// box, once its loop runs, is reported as "caption|text" on one line to the
// descriptor named by TOVRIN_TEST_BOX_FD, and is left open for the user.
#include <QMessageBox>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/Startup.h"
#include "ui/UiTestSeam.h"

int main(int argc, char** argv) {
    if (const char* fd = std::getenv("TOVRIN_TEST_BOX_FD")) {
        const int out = std::atoi(fd);
        tovrin::ui::ForTesting::SetModalBoxObserver([out](QWidget& widget) {
            const auto& box = static_cast<QMessageBox&>(widget);
            std::string line = box.windowTitle().toStdString() + "|" + box.text().toStdString();
            for (char& c : line) {
                if (c == '\n') c = ' ';
            }
            line += '\n';
            [[maybe_unused]] const auto written = ::write(out, line.data(), line.size());
        });
    }
    return tovrin::app::RunTovrin(argc, argv, "127.0.0.1:9");
}
