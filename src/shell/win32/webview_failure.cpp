/*
 * Builds the panel text in order: a fixed heading, one sentence for the stage that failed, the
 * advice to install the runtime and the error code.
 */
#include "shell/win32/webview_failure.hpp"

#include <cstdio>

namespace vantil::shell::win32 {

std::wstring failure_message(const WebViewFailure& failure) {
    std::wstring text = L"Vantil Studio cannot show its content.\n\n";
    // Each stage adds one sentence. A new stage needs a case here, or the message would go out
    // without its reason.
    switch (failure.stage) {
        case WebViewStage::Runtime:
            text += L"The Microsoft Edge WebView2 Runtime is not installed on this computer.";
            break;
        case WebViewStage::Environment:
            text += L"The Microsoft Edge WebView2 Runtime is installed but could not be started.";
            break;
        case WebViewStage::Controller:
            text += L"The Microsoft Edge WebView2 Runtime could not create the web view of this window.";
            break;
        case WebViewStage::Exited:
            text += L"The Microsoft Edge WebView2 Runtime has stopped.";
            break;
    }
    text +=
        L"\n\nInstall (or repair) the Evergreen WebView2 Runtime from Microsoft "
        L"(https://developer.microsoft.com/microsoft-edge/webview2/), then start Vantil Studio again.";
    wchar_t code[32];
    // HRESULT is signed, so the cast makes it fit the unsigned format: E_FAIL becomes 0x80004005,
    // ten characters, well within the buffer.
    std::swprintf(code, sizeof code / sizeof code[0], L"0x%08lX", static_cast<unsigned long>(failure.code));
    text += L"\n\nError code: ";
    text += code;
    return text;
}

}  // namespace vantil::shell::win32
