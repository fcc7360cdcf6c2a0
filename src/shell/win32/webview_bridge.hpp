#pragma once
// The bridge between a WebView2 document and the native commands. The web view has no
// isolated script world, so nothing a script holds can prove who is calling: every call is
// judged by the calling document's address as the web view itself reports it.

#include <string>
#include <string_view>

#include "shell/app_handle.hpp"

namespace vantil::shell::win32 {

// Added to every document: window.vantil.invoke(command, args) -> Promise.
std::string webview_bridge_script();

// Runs one message of the bridge script, sent by the top-level document at `source_uri` in
// the window `window_label`, and returns the JSON reply for it (page_call_reply: a malformed
// call is refused, a message that is not a call gets an empty reply and nothing is posted back).
std::string bridge_reply(const AppHandle& app, std::string_view window_label, const std::wstring& source_uri,
                         std::string_view message_json);

}  // namespace vantil::shell::win32
