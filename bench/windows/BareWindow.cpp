// The yardstick for Tovrin's start-up on Windows: a plain Win32 program with
// the same tool window and the same four controls at the same places, which
// fetches nothing and keeps nothing. bench/startup.py and bench/figures.py
// time it beside tovrin.exe.
//
// Given "--fetch PORT", it first loads the sockets library at run time, as
// tovrin.exe does, and makes one request of a service on 127.0.0.1:PORT,
// reading one receive of its reply: what the start of a program that fetches
// before it shows costs at the least.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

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

template <typename Function>
Function Find(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

bool FetchOnce(unsigned short port) {
    const HMODULE library = LoadLibraryA("WS2_32.DLL");
    if (library == nullptr) return false;
    const auto startup = Find<int(WSAAPI*)(WORD, LPWSADATA)>(library, "WSAStartup");
    const auto openSocket = Find<SOCKET(WSAAPI*)(int, int, int)>(library, "socket");
    const auto connectTo = Find<int(WSAAPI*)(SOCKET, const sockaddr*, int)>(library, "connect");
    const auto sendBytes = Find<int(WSAAPI*)(SOCKET, const char*, int, int)>(library, "send");
    const auto wait = Find<int(WSAAPI*)(int, fd_set*, fd_set*, fd_set*, const timeval*)>(library, "select");
    const auto receive = Find<int(WSAAPI*)(SOCKET, char*, int, int)>(library, "recv");
    const auto closeSocket = Find<int(WSAAPI*)(SOCKET)>(library, "closesocket");
    WSADATA data{};
    if (!startup || !openSocket || !connectTo || !sendBytes || !wait || !receive || !closeSocket ||
        startup(MAKEWORD(2, 2), &data) != 0) {
        return false;
    }
    const SOCKET socket = openSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) return false;
    sockaddr_in service{};
    service.sin_family = AF_INET;
    service.sin_port = static_cast<unsigned short>((port >> 8) | (port << 8));
    service.sin_addr.s_addr = 0x0100007F;  // 127.0.0.1 in network order
    constexpr char kRequest[] = "GET /ip.php3 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    bool answered = false;
    if (connectTo(socket, reinterpret_cast<const sockaddr*>(&service), sizeof service) == 0 &&
        sendBytes(socket, kRequest, static_cast<int>(std::strlen(kRequest)), 0) > 0) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket, &readable);
        char reply[32768];
        answered = wait(0, &readable, nullptr, nullptr, nullptr) == 1 && receive(socket, reply, sizeof reply, 0) > 0;
    }
    closeSocket(socket);
    return answered;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    constexpr char kFetch[] = "--fetch ";
    if (std::strncmp(commandLine, kFetch, sizeof kFetch - 1) == 0 &&
        !FetchOnce(static_cast<unsigned short>(std::atoi(commandLine + sizeof kFetch - 1)))) {
        return 1;
    }

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "BareWindow";
    if (RegisterClassA(&windowClass) == 0) return 1;

    // The main window's size and place at 96 pixels per inch.
    RECT frame{243, 327, 243 + 181, 327 + 23};
    constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    constexpr DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const HWND window = CreateWindowExA(exStyle, "BareWindow", "Bare", style, frame.left, frame.top,
                                        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                        nullptr);
    if (window == nullptr) return 1;
    const HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                                   "MS Sans Serif");
    const HWND controls[] = {
        Control(window, WS_EX_CLIENTEDGE, "EDIT", "203.0.113.7", ES_MULTILINE | WS_TABSTOP, {0, 0, 97, 19}),
        Control(window, WS_EX_CLIENTEDGE, "EDIT", "5", ES_AUTOHSCROLL | WS_TABSTOP, {136, 0, 177, 21}),
        Control(window, 0, "STATIC", "Odsw.", SS_LEFT, {104, 0, 130, 12}),
        Control(window, 0, "STATIC", "min", SS_LEFT, {110, 10, 125, 22}),
    };
    for (const HWND control : controls) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ShowWindow(window, showCommand);

    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    DeleteObject(font);
    return static_cast<int>(message.wParam);
}
