#pragma once
// One web view inside one window: created asynchronously through the runtime's environment,
// filling the window's client area. Every call and callback happens on the window's thread.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/win32/webview_failure.hpp"

namespace vantil::shell::win32 {

class NewWindowRequest;

struct WebViewCallbacks {
    // The web view cannot be shown (any stage); the window shows the message instead.
    std::function<void(const WebViewFailure&)> failed;
    // A request to the local origin: the document for `uri`, or nothing (404).
    std::function<std::optional<std::vector<unsigned char>>(const std::wstring& uri)> local_request;
    // A bridge message from the top-level document at `source_uri`; returns the reply text.
    std::function<std::string(const std::wstring& source_uri, const std::string& message)> bridge_message;
    // Optional: a navigation of the web view is about to start; false cancels it.
    std::function<bool(const std::wstring& uri, bool user_initiated)> navigation_starting;
    // Optional: a frame of the page (any depth) is about to navigate; false cancels it.
    std::function<bool(const std::wstring& uri, bool user_initiated)> frame_navigation_starting;
    // Optional: the runtime is about to hand `uri` to a program of the system (a scheme it
    // registered). Never left to the runtime: it is cancelled, and this decides what happens
    // instead. `from_page`: the page's own document asked, not a frame of another origin.
    std::function<void(const std::wstring& uri, bool from_page, bool user_initiated)> external_launch;
    // Optional: the page asks for a new window. Nothing opens unless this opens it in a window of
    // ours through `request.open_in`; the runtime never opens one of its own.
    std::function<void(NewWindowRequest& request)> new_window;
    // Optional: the page's script closes its window (window.close() in a window it opened).
    std::function<void()> close_requested;
    // Optional: the top-level navigation to `uri` ended; `web_error_status` is the runtime's,
    // `http_status` the answer's (0 when no answer came or the runtime does not say).
    std::function<void(const std::wstring& uri, bool success, int web_error_status, int http_status)>
        navigation_completed;
    // Optional: content at `uri` (the asking frame's own) asks for a permission; false denies it
    // without a prompt, true leaves it to the runtime's own prompt.
    std::function<bool(const std::wstring& uri)> permission_requested;
    // Optional: the page's zoom changed (the user's keys, wheel or pinch, or ours).
    std::function<void(double zoom_factor)> zoom_changed;
};

struct WebViewOptions {
    std::wstring url;               // the first page, opened directly
    std::wstring local_origin;      // e.g. "http://vantil.localhost"
    std::wstring user_data_folder;  // under the user's local application data
    std::string bridge_script;      // added to every document
    bool zoom_hotkeys = false;
    double zoom_factor = 1.0;  // the page's zoom when it opens
};

class WebViewHost {
  public:
    virtual ~WebViewHost() = default;
    // The client area changed: the web view follows it.
    virtual void set_bounds(const RECT& client) = 0;
    virtual void set_visible(bool visible) = 0;
    virtual void parent_moved() = 0;
    // Moves the keyboard focus into the web view; false when there is none (yet, or any more).
    virtual bool focus() = 0;
    // Shows a document of ours in place of the page (the alternate content of a failed load).
    virtual void show_document(const std::wstring& html) = 0;
    // Releases the controller and every object; synchronous. Safe to call twice.
    virtual void close() = 0;
};

// A new window the page asks for (target="_blank", window.open(), the context menu), while its
// event lasts.
class NewWindowRequest {
  public:
    std::wstring uri;
    bool user_initiated = false;
    // A size, a position or hidden bars: the shape of a sign-in popup.
    bool window_features = false;
    std::optional<SIZE> size;       // asked for by the page, in CSS pixels
    std::optional<POINT> position;  // the same, on the screen

    // Shows the page's new window in `parent`, a window of ours: a web view of the opener's
    // session with `callbacks`, and no bridge, script or local origin. At most once. A failure,
    // now or later, arrives through `callbacks.failed`; the page's window is then left empty.
    virtual std::unique_ptr<WebViewHost> open_in(HWND parent, WebViewCallbacks callbacks) = 0;

  protected:
    ~NewWindowRequest() = default;
};

// Starts creating the web view for `parent`. A failure, now or later, arrives through
// `callbacks.failed`, never as an exception or a crash.
std::unique_ptr<WebViewHost> start_webview(HWND parent, WebViewOptions options, WebViewCallbacks callbacks);

}  // namespace vantil::shell::win32
