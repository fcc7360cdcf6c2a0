#pragma once
// The link rule for one studio window on Windows: what its page's navigations, frames, launches
// of programs and new windows may do, and the popups its page opens, each held to the rule for
// as long as it is open.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/link_rule.hpp"
#include "shell/win32/popup_window.hpp"
#include "shell/win32/webview_host.hpp"

namespace vantil::shell::win32 {

// What the rule needs of the backend.
class LinkHost {
  public:
    virtual ~LinkHost() = default;
    [[nodiscard]] virtual const LinkRule& link_rule() const = 0;
    // Hands `url` to the system's handler from the message loop; the bar of the studio window
    // `from` says so when no program takes it.
    virtual void open_later(std::string url, HWND from) = 0;
    // A word in the bar of the studio window `window`.
    virtual void tell(HWND window, const std::string& text) = 0;
};

class WindowLinks {
  public:
    WindowLinks(LinkHost& host, HINSTANCE instance, HWND window, std::wstring title);
    WindowLinks(const WindowLinks&) = delete;
    WindowLinks& operator=(const WindowLinks&) = delete;
    ~WindowLinks();

    // Sets the link callbacks of the studio window's own web view.
    void apply(WebViewCallbacks& callbacks);
    // Closes every popup the window's page opened: they go with their opener.
    void close_popups();

  private:
    struct Popup {
        bool sign_in_shape = false;      // opened with window features: may walk other origins
        bool opened_by_gesture = false;  // its opener may send it on after the user's click
        std::unique_ptr<PopupWindow> window;
    };

    void apply_shared(WebViewCallbacks& callbacks);
    LinkAction hand_over(const LinkRequest& request, bool user_initiated);
    bool frame_navigation(const std::wstring& uri);
    void external_launch(const std::wstring& uri, bool from_page, bool user_initiated);
    void new_window(NewWindowRequest& request);
    bool popup_navigation(Popup& popup, const std::wstring& uri, bool user_initiated);
    WebViewCallbacks popup_callbacks(Popup& popup);

    LinkHost& host_;
    HINSTANCE instance_;
    HWND window_;
    std::wstring title_;
    std::vector<std::unique_ptr<Popup>> popups_;
};

}  // namespace vantil::shell::win32
