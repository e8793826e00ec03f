#pragma once
// Plain geometry and state types shared by the window layer and its users.

namespace tovrin::ui {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    [[nodiscard]] int Width() const noexcept { return right - left; }
    [[nodiscard]] int Height() const noexcept { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class WindowState { Normal, Minimized, Maximized };

}  // namespace tovrin::ui
