#pragma once
// What assistive technology (screen readers, magnifiers) is told about a
// control: its name and description, and which label describes which field.
#include <string_view>

#include "ui/NativeWidget.h"

namespace tovrin::ui {

class TLabel;

// Gives `widget` an accessible name and description, both UTF-8.
void SetAccessibleText(NativeWidget widget, std::string_view name, std::string_view description);

// Ties `label` to the field it describes, so a screen reader announces them together.
void SetLabelFor(const TLabel& label, NativeWidget field);

}  // namespace tovrin::ui
