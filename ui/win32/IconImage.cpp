#include "ui/win32/IconImage.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/ScopedHandles.h"

namespace tovrin::ui::win32 {
namespace {

constexpr std::uint32_t kAlpha = 0xFF000000u;
constexpr std::uint32_t kColour = 0x00FFFFFFu;

// A 32-bit, top-down device-independent bitmap of `width` by `height`.
BITMAPINFO TopDown32(int width, int height) noexcept {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A bitmap's pixels at 32 bits each; a monochrome mask reads as black and white.
std::vector<std::uint32_t> PixelsOf(HBITMAP bitmap, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    BITMAPINFO info = TopDown32(width, height);
    const platform::ScreenDC screen;
    if (!screen || GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                             DIB_RGB_COLORS) != height) {
        return {};
    }
    return pixels;
}

}  // namespace

IconImage ImageOfIcon(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || GetIconInfo(icon, &info) == FALSE) return {};
    const platform::GdiObject colour(info.hbmColor);
    const platform::GdiObject mask(info.hbmMask);
    BITMAP bitmap{};
    if (!colour || GetObjectA(colour.Get(), sizeof bitmap, &bitmap) == 0) return {};
    IconImage image{bitmap.bmWidth, bitmap.bmHeight, PixelsOf(info.hbmColor, bitmap.bmWidth, bitmap.bmHeight)};
    const auto masks = PixelsOf(info.hbmMask, image.width, image.height);
    if (image.pixels.empty() || masks.size() != image.pixels.size()) return {};
    const bool hasAlpha =
        std::any_of(image.pixels.begin(), image.pixels.end(), [](std::uint32_t pixel) { return (pixel & kAlpha) != 0; });
    if (!hasAlpha) {
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            image.pixels[i] = (masks[i] & kColour) != 0 ? 0 : (image.pixels[i] | kAlpha);
        }
    }
    return image;
}

HICON IconOfImage(const IconImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        return nullptr;
    }
    const BITMAPINFO info = TopDown32(image.width, image.height);
    void* bits = nullptr;
    const platform::ScreenDC screen;
    const platform::GdiObject colour(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!colour || bits == nullptr) return nullptr;
    std::memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof(std::uint32_t));
    // The mask, for whatever draws without the alpha: set where a pixel is
    // transparent. Its rows are padded to 16 bits.
    const std::size_t stride = ((static_cast<std::size_t>(image.width) + 15) / 16) * 2;
    std::vector<unsigned char> maskBits(stride * static_cast<std::size_t>(image.height), 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t pixel = image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                                     static_cast<std::size_t>(x)];
            if ((pixel & kAlpha) == 0) {
                maskBits[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) / 8] |=
                    static_cast<unsigned char>(0x80u >> (x % 8));
            }
        }
    }
    const platform::GdiObject mask(CreateBitmap(image.width, image.height, 1, 1, maskBits.data()));
    if (!mask) return nullptr;
    ICONINFO icon{};
    icon.fIcon = TRUE;
    icon.hbmMask = static_cast<HBITMAP>(mask.Get());
    icon.hbmColor = static_cast<HBITMAP>(colour.Get());
    return CreateIconIndirect(&icon);
}

}  // namespace tovrin::ui::win32
