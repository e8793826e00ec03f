// The icon of tovrin.exe under Wine: the group holds an image for every size
// Windows asks for, each the drawing at 32 bits with alpha, and the 16-pixel
// image that the notification area and a small taskbar show reads "IP". That image is drawn as the shell draws it and kept as a
// screenshot (icon-16px-light.bmp and icon-16px-dark.bmp in the test's build
// folder, tests/win32, eight times enlarged).
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/win32/ProgramHarness.h"

namespace tovrin::testing {
namespace {

// The icon group's entry as the resource holds it (GRPICONDIRENTRY).
#pragma pack(push, 2)
struct GroupEntry {
    BYTE width;  // 0 for 256
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct GroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

class ProgramResources {
public:
    ProgramResources()
        : module_(LoadLibraryExA(WindowsPath(TOVRIN_EXECUTABLE).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ProgramResources() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    ProgramResources(const ProgramResources&) = delete;
    ProgramResources& operator=(const ProgramResources&) = delete;

    [[nodiscard]] HMODULE Module() const { return module_; }
    [[nodiscard]] std::string Bytes(LPCSTR name, LPCSTR type) const {
        const HRSRC found = FindResourceA(module_, name, type);
        if (found == nullptr) return {};
        const auto* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
        return data != nullptr ? std::string(data, SizeofResource(module_, found)) : std::string();
    }

private:
    HMODULE module_;
};

TEST(IconTest, TheGroupHasAnImageForEverySizeAt32Bits) {
    ProgramResources program;
    ASSERT_NE(program.Module(), nullptr) << TOVRIN_EXECUTABLE;
    const std::string group = program.Bytes("MAINICON", MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */);
    ASSERT_GE(group.size(), sizeof(GroupHeader));
    GroupHeader header{};
    std::memcpy(&header, group.data(), sizeof header);
    ASSERT_EQ(group.size(), sizeof header + header.count * sizeof(GroupEntry));
    std::map<int, int> bitsBySize;
    for (WORD i = 0; i < header.count; ++i) {
        GroupEntry entry{};
        std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
        const int size = entry.width == 0 ? 256 : entry.width;
        EXPECT_EQ(entry.height == 0 ? 256 : entry.height, size);
        bitsBySize[size] = entry.bitCount;
        const std::string image = program.Bytes(MAKEINTRESOURCEA(entry.id), MAKEINTRESOURCEA(3) /* RT_ICON */);
        EXPECT_EQ(image.size(), entry.bytes) << size;
        // The largest is kept as PNG, as Windows keeps its own; the others as bitmaps.
        EXPECT_EQ(image.rfind("\x89PNG", 0) == 0, size == 256) << size;
        EXPECT_EQ(entry.colourCount, 0) << size << ": true colour, no palette";
    }
    const std::map<int, int> expected = {{16, 32}, {20, 32}, {24, 32}, {32, 32}, {48, 32}, {256, 32}};
    EXPECT_EQ(bitsBySize, expected);
}

// The letters of the 16-pixel image, white on the blue globe, from row 5 and
// column 4; every other pixel of the image is not white.
constexpr const char* kLetters16[] = {
    "###.###",
    ".#..#.#",
    ".#..###",
    ".#..#..",
    ".#..#..",
    "###.#..",
};
constexpr int kLettersTop = 5;
constexpr int kLettersLeft = 4;
constexpr int kSmallIcon = 16;
constexpr int kEnlarged = 8;

// Writes a 32-bit top-down pixel array as a BMP file, each pixel enlarged.
void WriteScreenshot(const std::string& path, const std::vector<std::uint32_t>& pixels, int size) {
    const int side = size * kEnlarged;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = side;
    info.biHeight = -side;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    const auto imageBytes = static_cast<DWORD>(side * side * 4);
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + imageBytes;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const std::uint32_t pixel = pixels[static_cast<std::size_t>((y / kEnlarged) * size + x / kEnlarged)];
            out.write(reinterpret_cast<const char*>(&pixel), sizeof pixel);
        }
    }
}

// The program's small icon, loaded as the notification area's icon loads it,
// drawn as the shell draws it onto a light and onto a dark taskbar.
TEST(IconTest, TheSmallIconReadsIP) {
    ProgramResources program;
    ASSERT_NE(program.Module(), nullptr);
    ASSERT_EQ(GetSystemMetrics(SM_CXSMICON), kSmallIcon) << "the small icon's size at 96 pixels per inch";
    const auto icon = static_cast<HICON>(
        LoadImageA(program.Module(), "MAINICON", IMAGE_ICON, kSmallIcon, kSmallIcon, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr);
    const struct {
        const char* name;
        COLORREF background;
    } taskbars[] = {{"light", RGB(243, 243, 243)}, {"dark", RGB(32, 32, 32)}};
    for (const auto& taskbar : taskbars) {
        SCOPED_TRACE(taskbar.name);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kSmallIcon;
        info.bmiHeader.biHeight = -kSmallIcon;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        const HDC dc = CreateCompatibleDC(nullptr);
        const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        const HBRUSH brush = CreateSolidBrush(taskbar.background);
        const RECT all{0, 0, kSmallIcon, kSmallIcon};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, kSmallIcon, kSmallIcon, 0, nullptr, DI_NORMAL));
        GdiFlush();
        const auto* drawn = static_cast<const std::uint32_t*>(bits);
        const std::vector<std::uint32_t> pixels(drawn, drawn + kSmallIcon * kSmallIcon);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);

        const std::string screenshot = std::string("icon-16px-") + taskbar.name + ".bmp";
        WriteScreenshot(screenshot, pixels, kSmallIcon);
        std::string picture;  // as the failure shows it: # white, + light, . other
        bool asExpected = true;
        for (int y = 0; y < kSmallIcon; ++y) {
            for (int x = 0; x < kSmallIcon; ++x) {
                const std::uint32_t pixel = pixels[static_cast<std::size_t>(y * kSmallIcon + x)];
                const int blue = pixel & 0xFF, green = (pixel >> 8) & 0xFF, red = (pixel >> 16) & 0xFF;
                // Whiter than either taskbar: the letters are whole pixels of pure white.
                const bool white = red > 248 && green > 248 && blue > 248;
                const bool letter = y >= kLettersTop && y < kLettersTop + 6 && x >= kLettersLeft && x < kLettersLeft + 7 &&
                                    kLetters16[y - kLettersTop][x - kLettersLeft] == '#';
                if (white != letter) asExpected = false;
                picture += white ? '#' : (red + green + blue > 450 ? '+' : '.');
            }
            picture += '\n';
        }
        EXPECT_TRUE(asExpected) << "the 16-pixel icon as drawn (" << screenshot << "):\n" << picture;
        std::printf("The 16-pixel icon on a %s taskbar, saved as %s:\n%s", taskbar.name, screenshot.c_str(),
                    picture.c_str());
    }
    DestroyIcon(icon);
}

}  // namespace
}  // namespace tovrin::testing
