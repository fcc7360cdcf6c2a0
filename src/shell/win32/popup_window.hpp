#pragma once
// The window of ours in which a page the studio's page opened is shown (window.open(), a link
// with a target): owned by the studio's window, sized as the page asked, with the web view
// filling it. It shares the session and has no bridge; the backend decides what it may show.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/win32/webview_host.hpp"

namespace vantil::shell::win32 {

class PopupWindow {
  public:
    // Opens the window for `request` over `owner`, at the page's size (CSS pixels at `dpi`) or
    // 800 × 600, at its position or the system's. `destroyed` runs once the window is gone, from
    // the window's own last message: it may drop the object. Null when no window could be made.
    static std::unique_ptr<PopupWindow> open(HINSTANCE instance, HWND owner, const std::wstring& title,
                                             const NewWindowRequest& request, UINT dpi,
                                             std::function<void(PopupWindow&)> destroyed);
    PopupWindow(const PopupWindow&) = delete;
    PopupWindow& operator=(const PopupWindow&) = delete;
    ~PopupWindow();

    [[nodiscard]] HWND hwnd() const { return hwnd_; }
    // The web view shown in the window, which follows its size.
    void show(std::unique_ptr<WebViewHost> web_view);
    // Closes the window from the message loop, never inside the web view's own event.
    void close_later() const;
    // Closes it now, web view and all.
    void close();

  private:
    explicit PopupWindow(std::function<void(PopupWindow&)> destroyed) : destroyed_(std::move(destroyed)) {}
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void layout();

    HWND hwnd_ = nullptr;
    std::unique_ptr<WebViewHost> web_view_;
    std::function<void(PopupWindow&)> destroyed_;
};

}  // namespace vantil::shell::win32
