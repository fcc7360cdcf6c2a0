#pragma once
// What a window shows in place of the web view when there is none: the message that says why,
// a button that opens the runtime's download page, and Try Again.

#include <windows.h>

#include <string>

namespace vantil::shell::win32 {

// Where a person gets the WebView2 Runtime.
inline constexpr char kRuntimeDownloadUrl[] = "https://developer.microsoft.com/microsoft-edge/webview2/";

class FailurePanel {
  public:
    // The buttons' command identifiers, in the parent's WM_COMMAND.
    static constexpr int kDownloadCommand = 101;
    static constexpr int kTryAgainCommand = 102;

    FailurePanel() = default;
    FailurePanel(const FailurePanel&) = delete;
    FailurePanel& operator=(const FailurePanel&) = delete;
    ~FailurePanel();

    // Shows `text` in `parent` (creating the controls the first time) at `dpi`.
    void show(HWND parent, HINSTANCE instance, const std::wstring& text, UINT dpi);
    // Removes the controls; the window is empty again.
    void hide();
    [[nodiscard]] bool shown() const { return message_ != nullptr; }
    // Gives the keyboard focus to Try Again (Space presses it); false when not shown.
    bool focus() const { return try_again_ && SetFocus(try_again_) != nullptr; }
    // The window's DPI or client area changed.
    void set_dpi(UINT dpi);
    void layout(const RECT& client);

  private:
    HWND message_ = nullptr;
    HWND download_ = nullptr;
    HWND try_again_ = nullptr;
    HFONT font_ = nullptr;
    UINT dpi_ = 96;
};

}  // namespace vantil::shell::win32
