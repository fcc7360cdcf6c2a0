#pragma once
// The window's icons: the default window icon's pixels as an HICON, and the executable's own
// icon group at the small size.

#include <windows.h>

#include <utility>

#include "manifest/app_manifest.hpp"

namespace vantil::shell::win32 {

class IconHandle {
  public:
    IconHandle() = default;
    explicit IconHandle(HICON icon) : icon_(icon) {}
    IconHandle(const IconHandle&) = delete;
    IconHandle& operator=(const IconHandle&) = delete;
    IconHandle(IconHandle&& o) noexcept : icon_(std::exchange(o.icon_, nullptr)) {}
    IconHandle& operator=(IconHandle&& o) noexcept {
        reset(std::exchange(o.icon_, nullptr));
        return *this;
    }
    ~IconHandle() { reset(); }
    void reset(HICON icon = nullptr) {
        if (icon_) DestroyIcon(icon_);
        icon_ = icon;
    }
    [[nodiscard]] HICON get() const { return icon_; }

  private:
    HICON icon_ = nullptr;
};

// An icon with the image's own alpha; empty when the image is empty or the system refuses.
IconHandle icon_from_image(const manifest::DefaultWindowIcon& image);

// The executable's icon group 32512 at the given size; empty when there is none.
IconHandle module_icon(int size);

}  // namespace vantil::shell::win32
