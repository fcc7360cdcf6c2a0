#include "shell/win32/window_links.hpp"

#include <algorithm>

#include "os/native_text.hpp"
#include "shell/hand_off_notices.hpp"
#include "shell/win32/dpi.hpp"

namespace vantil::shell::win32 {

WindowLinks::WindowLinks(LinkHost& host, HINSTANCE instance, HWND window, std::wstring title)
    : host_(host), instance_(instance), window_(window), title_(std::move(title)) {}

WindowLinks::~WindowLinks() {
    close_popups();
}

void WindowLinks::close_popups() {
    // Closed this way a popup tells nobody; the list is let go of at once.
    const auto closing = std::move(popups_);
    popups_.clear();
    for (const auto& popup : closing) popup->window->close();
}

void WindowLinks::apply(WebViewCallbacks& callbacks) {
    callbacks.navigation_starting = [this](const std::wstring& uri, bool user) {
        // Top-level navigations only: the runtime raises frames' elsewhere.
        return hand_over({os::native_to_utf8(uri), LinkTarget::MainWindow}, user) == LinkAction::Stay;
    };
    apply_shared(callbacks);
}

// What the page's web view and its popups' have alike: a popup's frames, launches and own
// popups belong to the same studio window.
void WindowLinks::apply_shared(WebViewCallbacks& callbacks) {
    callbacks.frame_navigation_starting = [this](const std::wstring& uri, bool) { return frame_navigation(uri); };
    callbacks.external_launch = [this](const std::wstring& uri, bool from_page, bool user) {
        external_launch(uri, from_page, user);
    };
    callbacks.new_window = [this](NewWindowRequest& request) { new_window(request); };
}

// A hand-off to the system needs the user's click: a page that sends the window elsewhere or
// opens windows by itself is stopped, as browsers stop popups, and the bar says so.
LinkAction WindowLinks::hand_over(const LinkRequest& request, bool user_initiated) {
    const auto action = host_.link_rule().decide(request);
    if (action != LinkAction::OpenInSystem) return action;
    if (user_initiated) {
        host_.open_later(std::string(request.url), window_);
    } else {
        host_.tell(window_, unclicked_hand_off_notice(request.url));
    }
    return action;
}

// A frame, of any origin, never hands anything to the system, click or not.
bool WindowLinks::frame_navigation(const std::wstring& uri) {
    const auto url = os::native_to_utf8(uri);
    const auto action = host_.link_rule().decide({url, LinkTarget::Frame});
    if (action == LinkAction::OpenInSystem) host_.tell(window_, frame_hand_off_notice(url));
    return action == LinkAction::Stay;
}

// What the navigation events let by, which the runtime would launch: judged as the page's own
// navigation, and launched only through our opener, which takes web, mail and phone addresses.
void WindowLinks::external_launch(const std::wstring& uri, bool from_page, bool user_initiated) {
    // One a frame asked for is refused as the frame's navigation is.
    if (!from_page) {
        frame_navigation(uri);
        return;
    }
    hand_over({os::native_to_utf8(uri), LinkTarget::MainWindow}, user_initiated);
}

void WindowLinks::new_window(NewWindowRequest& request) {
    const auto url = os::native_to_utf8(request.uri);
    if (hand_over({url, LinkTarget::NewWindow, request.window_features}, request.user_initiated) != LinkAction::Popup)
        return;
    // Ours, not the runtime's: its later navigations meet the rule too.
    auto popup = std::make_unique<Popup>();
    popup->sign_in_shape = request.window_features;
    popup->opened_by_gesture = request.user_initiated;
    auto* raw = popup.get();
    popup->window = PopupWindow::open(
        instance_, window_, title_, request, dpi_for_window(window_),
        [this, raw](PopupWindow&) { std::erase_if(popups_, [&](const auto& p) { return p.get() == raw; }); });
    if (!popup->window) return;
    popups_.push_back(std::move(popup));
    raw->window->show(request.open_in(raw->window->hwnd(), popup_callbacks(*raw)));
}

// A popup stays while it shows the hosted origin or a blank page, or walks any web page when it
// has the shape of a sign-in popup; sent elsewhere, the address goes to the browser (on the
// user's click, which may have been the one that opened it) and the popup closes.
bool WindowLinks::popup_navigation(Popup& popup, const std::wstring& uri, bool user_initiated) {
    const auto action = hand_over({os::native_to_utf8(uri), LinkTarget::Popup, popup.sign_in_shape},
                                  user_initiated || popup.opened_by_gesture);
    if (action == LinkAction::OpenInSystem) popup.window->close_later();
    return action == LinkAction::Stay;
}

WebViewCallbacks WindowLinks::popup_callbacks(Popup& popup) {
    WebViewCallbacks callbacks;
    auto* window = popup.window.get();
    callbacks.failed = [window](const WebViewFailure&) { window->close_later(); };
    callbacks.navigation_starting = [this, &popup](const std::wstring& uri, bool user) {
        return popup_navigation(popup, uri, user);
    };
    apply_shared(callbacks);
    // Nothing is granted to a window the page opened.
    callbacks.permission_requested = [](const std::wstring&) { return false; };
    callbacks.close_requested = [window] { window->close_later(); };
    return callbacks;
}

}  // namespace vantil::shell::win32
