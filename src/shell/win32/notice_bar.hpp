#pragma once
// The bar above the page through which the window tells the user what happened outside the
// page (an address that was not opened, one no program takes). Its controls exist only while
// it shows, so that a window without a notice has none.

#include <windows.h>

#include <string>

namespace vantil::shell::win32 {

class NoticeBar {
  public:
    // The close button's command identifier, in the parent's WM_COMMAND.
    static constexpr int kCloseCommand = 111;

    NoticeBar() = default;
    NoticeBar(const NoticeBar&) = delete;
    NoticeBar& operator=(const NoticeBar&) = delete;
    ~NoticeBar();

    // Shows `text` along the top of `parent` at `dpi`, in place of what the bar said before.
    void show(HWND parent, HINSTANCE instance, const std::wstring& text, UINT dpi);
    // Removes the controls.
    void hide();
    [[nodiscard]] bool shown() const { return text_ != nullptr; }
    void set_dpi(UINT dpi);
    // Places the bar along the top of `client`; returns the height it takes (0 when hidden).
    int layout(const RECT& client);

  private:
    HWND text_ = nullptr;
    HWND close_ = nullptr;
    HFONT font_ = nullptr;
    UINT dpi_ = 96;
};

}  // namespace vantil::shell::win32
