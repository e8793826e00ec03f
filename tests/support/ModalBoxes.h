#pragma once
// A message box as a test sees it through the window layer's box observer
// (ui/UiTestSeam.h): its texts and state read from the native box,
// also after the box has gone. One implementation per port (qt/, win32/).
#include <memory>
#include <string>

#include "ui/UiTestSeam.h"

namespace tovrin::test {

class WatchedBox {
public:
    explicit WatchedBox(ui::ForTesting::ModalBox box);

    // "caption|message", as the box shows them (line breaks as CR LF).
    [[nodiscard]] std::string Description() const;
    // Whether the box takes the user's input now; false once it has gone.
    [[nodiscard]] bool Enabled() const;
    // Whether the box still exists.
    [[nodiscard]] bool Exists() const;

private:
    struct Native;
    std::shared_ptr<Native> native_;
};

}  // namespace tovrin::test
