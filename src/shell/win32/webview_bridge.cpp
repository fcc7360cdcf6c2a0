/*
 * Ties the shared bridge code to the web message transport: one function builds the page's script,
 * the other turns a message into a dispatched call and its reply.
 */
#include "shell/win32/webview_bridge.hpp"

#include <nlohmann/json.hpp>

#include "os/native_text.hpp"
#include "shell/bridge.hpp"
#include "shell/bridge_message.hpp"
#include "shell/win32/web_message_transport.hpp"

namespace vantil::shell::win32 {

std::string webview_bridge_script() {
    return bridge_page_script(kWebMessageTransport);
}

std::string bridge_reply(const AppHandle& app, std::string_view window_label, const std::wstring& source_uri,
                         std::string_view message_json) {
    // On Windows wchar_t is one UTF-16 unit, so this element-wise copy keeps surrogate pairs
    // whole.
    const std::string frame_url = os::utf16_to_utf8(std::u16string(source_uri.begin(), source_uri.end()));
    return page_call_reply(message_json, [&](const std::string& command, const nlohmann::json& args) {
        BridgeCall call;
        call.command = command;
        call.args = args;
        // Taken from the host's argument, never from the message, which the page writes itself.
        call.frame_url = frame_url;
        call.window_label = window_label;
        call.webview_label = window_label;
        return dispatch(app, call);
    });
}

}  // namespace vantil::shell::win32
