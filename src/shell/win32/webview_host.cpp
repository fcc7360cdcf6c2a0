#include "shell/win32/webview_host.hpp"

namespace vantil::shell::win32 {

namespace {

class NoWebView final : public WebViewHost {
  public:
    void set_bounds(const RECT&) override {}
    void set_visible(bool) override {}
    void parent_moved() override {}
    void close() override {}
};

}  // namespace

std::unique_ptr<WebViewHost> start_webview(HWND, WebViewOptions, WebViewCallbacks callbacks) {
    // Not hosted yet: tell the window at once, as a missing runtime would.
    if (callbacks.failed) callbacks.failed({WebViewStage::Runtime, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)});
    return std::make_unique<NoWebView>();
}

}  // namespace vantil::shell::win32
