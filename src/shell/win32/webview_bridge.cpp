/*
 * Holds both ends of a call from the page to native code. The script numbers each call, keeps its
 * promise in a map and posts the call; the native side runs it and returns a reply, whose id finds
 * the promise again.
 */
#include "shell/win32/webview_bridge.hpp"

#include <nlohmann/json.hpp>

#include "os/native_text.hpp"
#include "shell/bridge.hpp"
#include "shell/bridge_message.hpp"

namespace vantil::shell::win32 {

// The script leaves an existing window.vantil alone, so running it twice does no harm. A reply
// with an unknown id is dropped, and a null error resolves the promise.
std::string webview_bridge_script() {
    return R"js((() => {
  if (window.vantil || !window.chrome || !window.chrome.webview) return;
  const view = window.chrome.webview;
  let next = 1;
  const pending = new Map();
  view.addEventListener('message', (event) => {
    const reply = event.data;
    if (!reply || typeof reply !== 'object' || reply.vantilReply !== true) return;
    const waiting = pending.get(reply.id);
    if (!waiting) return;
    pending.delete(reply.id);
    if (reply.error === null) waiting.resolve(reply.result); else waiting.reject(new Error(reply.error));
  });
  const invoke = (command, args) => new Promise((resolve, reject) => {
    const id = next++;
    pending.set(id, { resolve, reject });
    view.postMessage({ vantilCall: true, id, command: String(command), args: args === undefined ? {} : args });
  });
  Object.defineProperty(window, 'vantil', { value: Object.freeze({ invoke }) });
})();)js";
}

std::string bridge_reply(const AppHandle& app, std::string_view window_label, const std::wstring& source_uri,
                         std::string_view message_json) {
    // Windows wide characters are UTF-16 units, so they can be copied one by one. The address
    // comes from the caller, not from the message.
    const std::string frame_url = os::utf16_to_utf8(std::u16string(source_uri.begin(), source_uri.end()));
    return page_call_reply(message_json, [&](const std::string& command, const nlohmann::json& args) {
        BridgeCall call;
        call.command = command;
        call.args = args;
        call.frame_url = frame_url;
        call.window_label = window_label;
        call.webview_label = window_label;
        return dispatch(app, call);
    });
}

}  // namespace vantil::shell::win32
