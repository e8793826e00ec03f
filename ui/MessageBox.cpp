/*
 * Passes both texts through InertText before the native box gets them.
 */
#include "ui/MessageBox.h"

#include "platform/TerminationRequest.h"
#include "ui/InertText.h"
#include "ui/NativeMessageBox.h"

namespace tovrin::ui {

void ShowModalBox(std::string_view text, std::string_view caption, unsigned flags) {
    if (platform::TerminationRequest::Requested()) return;
    // One reading serves both, yet each text settles its own `utf8`.
    const TextReading reading = NativeBoxTextReading();
    NativeShowModalBox(InertText(text, reading), InertText(caption, reading), flags);
}

}  // namespace tovrin::ui
