// The yardstick for Tovrin's start-up on Windows: a plain Win32 program with
// the same tool window and the same four controls at the same places, which
// fetches nothing and keeps nothing. bench/startup.py times it beside tovrin.exe.
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Destroying the window does not end the thread's message loop by itself. The posted WM_QUIT
    // does, and its 0 becomes the exit code.
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The rectangle holds edges in the parent's client area, while CreateWindowExA wants a width and
// height: {136, 0, 177, 21} gives a control 41 by 21 at (136, 0).
HWND Control(HWND parent, DWORD exStyle, const char* className, const char* text, DWORD style, RECT at) {
    return CreateWindowExA(exStyle, className, text, style | WS_CHILD | WS_VISIBLE, at.left, at.top,
                           at.right - at.left, at.bottom - at.top, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    // A class may name a system colour in place of a brush, but as its index plus one, so that
    // index 0 differs from no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "BareWindow";
    if (RegisterClassA(&windowClass) == 0) return 1;

    // The main window's size and place at 96 pixels per inch.
    RECT frame{243, 327, 243 + 181, 327 + 23};
    constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    constexpr DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
    // Grows the 181 by 23 client area outwards by caption and borders, so the controls'
    // coordinates still fit. The styles must be those the window is created with.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const HWND window = CreateWindowExA(exStyle, "BareWindow", "Bare", style, frame.left, frame.top,
                                        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                        nullptr);
    if (window == nullptr) return 1;
    // A negative height asks for characters 11 pixels high, without the internal leading a
    // positive one would include.
    const HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                                   "MS Sans Serif");
    const HWND controls[] = {
        Control(window, WS_EX_CLIENTEDGE, "EDIT", "203.0.113.7", ES_MULTILINE | WS_TABSTOP, {0, 0, 97, 19}),
        Control(window, WS_EX_CLIENTEDGE, "EDIT", "5", ES_AUTOHSCROLL | WS_TABSTOP, {136, 0, 177, 21}),
        Control(window, 0, "STATIC", "Odsw.", SS_LEFT, {104, 0, 130, 12}),
        Control(window, 0, "STATIC", "min", SS_LEFT, {110, 10, 125, 22}),
    };
    // WM_SETFONT does not hand over the font, so it must outlive the controls. No redraw is asked
    // for, as the window is still hidden.
    for (const HWND control : controls) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ShowWindow(window, showCommand);

    MSG message{};
    // GetMessageA gives 0 for WM_QUIT but -1 on an error, so the test is for more than 0.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    DeleteObject(font);
    return static_cast<int>(message.wParam);
}
