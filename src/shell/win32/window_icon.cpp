/*
 * Turns RGBA pixels into an HICON by copying them into a 32-bit DIB section, pairing that with a
 * one-bit mask and passing both to CreateIconIndirect; a second function loads an icon from the
 * executable's resources. CreateIconIndirect copies the two bitmaps, so the BitmapHandle locals
 * keep owning theirs and delete them on every return, while the new icon belongs to the returned
 * IconHandle.
 */
#include "shell/win32/window_icon.hpp"

#include <cstring>

namespace vantil::shell::win32 {

namespace {

class BitmapHandle {
  public:
    explicit BitmapHandle(HBITMAP bitmap) : bitmap_(bitmap) {}
    BitmapHandle(const BitmapHandle&) = delete;
    BitmapHandle& operator=(const BitmapHandle&) = delete;
    ~BitmapHandle() {
        if (bitmap_) DeleteObject(bitmap_);
    }
    [[nodiscard]] HBITMAP get() const { return bitmap_; }

  private:
    HBITMAP bitmap_;
};

constexpr WORD kIconGroup = 32512;

}  // namespace

IconHandle icon_from_image(const manifest::DefaultWindowIcon& image) {
    const auto w = static_cast<LONG>(image.width), h = static_cast<LONG>(image.height);
    // The copy loop below relies on this exact size: a 2 x 3 image must hold 24 bytes.
    if (w <= 0 || h <= 0 || image.rgba.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)
        return {};
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = w;
    // A negative height makes the DIB top-down, so rows keep the image's order.
    header.bmiHeader.biHeight = -h;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    BitmapHandle color(CreateDIBSection(screen, &header, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (screen) ReleaseDC(nullptr, screen);
    if (!color.get() || !bits) return {};
    auto* out = static_cast<unsigned char*>(bits);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        // The DIB wants blue first: RGBA 10, 20, 30, 255 is stored as 30, 20, 10, 255.
        out[i] = image.rgba[i + 2];
        out[i + 1] = image.rgba[i + 1];
        out[i + 2] = image.rgba[i];
        out[i + 3] = image.rgba[i + 3];
    }
    BitmapHandle mask(CreateBitmap(w, h, 1, 1, nullptr));
    if (!mask.get()) return {};
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color.get();
    info.hbmMask = mask.get();
    return IconHandle(CreateIconIndirect(&info));
}

IconHandle module_icon(int size) {
    // Without LR_SHARED the icon is the caller's own, so IconHandle may destroy it.
    return IconHandle(static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconGroup), IMAGE_ICON, size, size, 0)));
}

}  // namespace vantil::shell::win32
