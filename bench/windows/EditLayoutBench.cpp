// What a bare EDIT control with the text box's styles, size and font costs
// to take a text and lay it out, by the text's shape and size: the figures
// that choose how much of a reply the Windows text box shows.
//
//     wine build-windows/bench/edit_layout_bench.exe [runs]
//
// Prints, per shape and size, the median CPU time of the thread (set, layout
// and paint) and its wall time, in milliseconds.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Seconds(const FILETIME& time) {
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) /
           1e7;
}

double ThreadCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    return Seconds(kernel) + Seconds(user);
}

double WallSeconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void PumpPending() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

std::string Repeat(const std::string& unit, std::size_t size) {
    std::string text;
    while (text.size() < size) text += unit.substr(0, size - text.size());
    return text;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The main window and the text box as the program makes them at 96 pixels per inch.
    const HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "Edit layout", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                        243, 327, 187, 46, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    const HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                                   "MS Sans Serif");
    const HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
                                      0, 0, 97, 19, window, nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(edit, EM_SETLIMITTEXT, 0, 0);
    PumpPending();

    struct Shape {
        const char* name;
        std::string unit;
    };
    const Shape shapes[] = {{"words", "203.0.113.7 "}, {"no blanks", "x"}, {"CR LF lines", "1\r\n"}};
    const std::size_t sizes[] = {64, 256, 512, 768, 1024, 1536, 2048, 4096};
    std::printf("%-12s %6s %10s %10s\n", "shape", "bytes", "cpu ms", "wall ms");
    for (const Shape& shape : shapes) {
        for (const std::size_t size : sizes) {
            const std::string text = Repeat(shape.unit, size);
            std::vector<double> cpu, wall;
            for (int run = 0; run < runs; ++run) {
                SetWindowTextA(edit, "");
                PumpPending();
                const double cpuStart = ThreadCpuSeconds();
                const double wallStart = WallSeconds();
                SetWindowTextA(edit, text.c_str());
                RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                PumpPending();
                cpu.push_back(ThreadCpuSeconds() - cpuStart);
                wall.push_back(WallSeconds() - wallStart);
            }
            std::printf("%-12s %6zu %10.1f %10.1f\n", shape.name, size, Median(cpu) * 1000, Median(wall) * 1000);
            std::fflush(stdout);
        }
    }
    DestroyWindow(window);
    DeleteObject(font);
    return 0;
}
