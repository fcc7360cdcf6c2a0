/*
 * Loads the executable's icon at the system's large-icon size and converts it to RGBA pixels. The
 * icon is split into a colour and a mask bitmap, read through a memory device context as 32-bit
 * rows; the mask is consulted only when the colour bitmap carries no alpha. Blue and red are
 * exchanged last, and small owner types release the Windows handles on every return path.
 */
#include "manifest/default_window_icon_win32.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "manifest/default_window_icon.hpp"

namespace vantil::manifest {

namespace {

// Called straight after the failing call, since a later Windows call may replace the last-error
// code.
std::string os_error(const char* what) {
    return std::string(what) + " (os error " + std::to_string(GetLastError()) + ")";
}

struct IconOwner {
    HICON icon;
    ~IconOwner() {
        if (icon) DestroyIcon(icon);
    }
};

struct BitmapOwner {
    HBITMAP bitmap;
    ~BitmapOwner() {
        if (bitmap) DeleteObject(bitmap);
    }
};

struct MemoryDc {
    HDC dc;
    MemoryDc() {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        if (screen) ReleaseDC(nullptr, screen);
    }
    ~MemoryDc() {
        if (dc) DeleteDC(dc);
    }
};

// Reads a bitmap as width x height 32-bit pixels, top row first; nothing when fewer lines come.
std::optional<std::vector<unsigned char>> read_pixels(HDC dc, HBITMAP bitmap, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks for rows from the top down; a positive one would deliver the image
    // upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Rows of 32-bit pixels need no padding, so the size is exact: 48 x 48 takes 9216 bytes.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    if (lines < height) return std::nullopt;
    return pixels;
}

}  // namespace

std::expected<DefaultWindowIcon, std::string> load_icon_from_module(HMODULE module, int width, int height) {
    if (!module) return std::unexpected(std::string("the executable has no module handle"));
    IconOwner icon{static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(kDefaultIconGroup), IMAGE_ICON, width, height, LR_DEFAULTCOLOR))};
    if (!icon.icon) return std::unexpected(os_error("icon resource 32512 could not be loaded"));
    ICONINFO info{};
    if (!GetIconInfo(icon.icon, &info)) return std::unexpected(os_error("the icon's bitmaps could not be read"));
    // GetIconInfo creates both bitmaps for the caller to delete; owning them before the check
    // below frees the mask even when there is no colour bitmap.
    const BitmapOwner color{info.hbmColor}, mask{info.hbmMask};
    if (!color.bitmap) return std::unexpected(std::string("monochrome icons are not supported"));

    const MemoryDc dc;
    if (!dc.dc) return std::unexpected(os_error("no device context for the icon"));
    auto pixels = read_pixels(dc.dc, color.bitmap, width, height);
    if (!pixels) return std::unexpected(std::string("the icon's colour pixels could not be read"));

    const auto alpha_at = [&](std::size_t i) { return (*pixels)[i * 4 + 3]; };
    const std::size_t count = pixels->size() / 4;
    bool no_alpha = true;
    // Stops at the first non-zero alpha; one such pixel is enough to keep the icon's own alpha
    // everywhere.
    for (std::size_t i = 0; i < count && no_alpha; ++i) no_alpha = alpha_at(i) == 0;
    if (no_alpha) {
        // An icon without an alpha channel: opaque where the mask is black.
        const auto mask_pixels = read_pixels(dc.dc, mask.bitmap, width, height);
        if (!mask_pixels) return std::unexpected(std::string("the icon's mask could not be read"));
        const std::size_t both = std::min(count, mask_pixels->size() / 4);
        // A black mask pixel (0) gives alpha 255 and a white one (255) gives 0; one byte of each
        // pixel is enough to tell them apart.
        for (std::size_t i = 0; i < both; ++i) (*pixels)[i * 4 + 3] = (*mask_pixels)[i * 4] == 0 ? 255 : 0;
    }
    // GetDIBits delivers blue, green, red, alpha: bytes 10 20 30 255 become 30 20 10 255.
    for (std::size_t i = 0; i < count; ++i) std::swap((*pixels)[i * 4], (*pixels)[i * 4 + 2]);

    DefaultWindowIcon result;
    result.rgba = std::move(*pixels);
    result.width = static_cast<std::uint32_t>(width);
    result.height = static_cast<std::uint32_t>(height);
    return result;
}

std::expected<DefaultWindowIcon, std::string> load_default_window_icon() {
    const int width = icon_side(GetSystemMetrics(SM_CXICON));
    const int height = icon_side(GetSystemMetrics(SM_CYICON));
    return load_icon_from_module(GetModuleHandleW(nullptr), width, height);
}

}  // namespace vantil::manifest
