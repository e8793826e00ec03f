#pragma once
// A window's placement as the window system keeps it: where it stands when
// normal, where it goes when minimized or maximized, and how it is shown.
#include "ui/Geometry.h"

namespace tovrin::ui {

// Show commands, by the numbers Windows gives them (the settings file stores these).
inline constexpr int kShowHide = 0;
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;
inline constexpr int kShow = 5;
inline constexpr int kShowMinimize = 6;
inline constexpr int kShowMinimizedNoActivate = 7;
inline constexpr int kShowRestore = 9;

// Placement flags: restore to maximized after a minimize from maximized.
inline constexpr unsigned kPlacementRestoreToMaximized = 2;

// The thin border of a fixed window: a maximized one stands this far outside
// the screen, so that its border is off it.
inline constexpr int kBorderWidth = 1;
inline constexpr int kBorderHeight = 1;

struct WindowPlacement {
    unsigned flags = 0;
    int showCmd = kShowNormal;
    Point minPosition{-1, -1};
    Point maxPosition{-1, -1};
    Rect normalPosition;  // the outer frame in screen pixels
};

}  // namespace tovrin::ui
