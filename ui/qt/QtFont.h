#pragma once
// The Qt font of a font the window layer asks for; for the Qt port's own files.
#include <QFont>

#include "ui/Fonts.h"

namespace tovrin::ui {

[[nodiscard]] QFont QtFontFor(const FontChoice& wanted);

}  // namespace tovrin::ui
