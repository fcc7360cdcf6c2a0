#pragma once
// Why a window shows no web content, and the native message that says so.

#include <windows.h>

#include <string>

namespace vantil::shell::win32 {

enum class WebViewStage {
    Runtime,      // no loader and no installed runtime
    Environment,  // the runtime did not start
    Controller,   // the web view could not be created in the window
    Exited,       // the runtime went away while the window was open
};

struct WebViewFailure {
    WebViewStage stage = WebViewStage::Runtime;
    HRESULT code = 0;
};

// What is missing, what to install, and the error code, for the window's message panel.
[[nodiscard]] std::wstring failure_message(const WebViewFailure& failure);

}  // namespace vantil::shell::win32
