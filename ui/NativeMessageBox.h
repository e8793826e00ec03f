#pragma once
// What each port gives the message box of MessageBox.h: the box itself, with
// the program's other windows disabled while it is open. When no box opens,
// and what its texts may hold, is the message box's.
#include <string_view>

#include "ui/InertText.h"

namespace tovrin::ui {

// How this port's boxes read the bytes of their texts.
[[nodiscard]] TextReading NativeBoxTextReading() noexcept;

// Shows the box and waits until it is closed. Each text comes as InertText
// made it, with the reading it decided for it.
void NativeShowModalBox(const InertTextResult& text, const InertTextResult& caption, unsigned flags);

}  // namespace tovrin::ui
