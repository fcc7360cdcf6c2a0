#include "shell/win32/webview_bridge.hpp"

#include <nlohmann/json.hpp>

#include "os/native_text.hpp"
#include "shell/bridge.hpp"

namespace vantil::shell::win32 {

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
    const auto message = nlohmann::json::parse(message_json, nullptr, false);
    if (!message.is_object() || message.value("vantilCall", false) != true) return {};
    const auto id = message.find("id");
    nlohmann::json reply{{"vantilReply", true}, {"id", id != message.end() ? *id : nlohmann::json()}};
    const auto command = message.find("command");
    if (id == message.end() || !id->is_number_integer() || command == message.end() || !command->is_string()) {
        reply["result"] = nullptr;
        reply["error"] = "malformed call";
        return reply.dump();
    }
    BridgeCall call;
    call.command = command->get<std::string>();
    call.args = message.value("args", nlohmann::json::object());
    call.frame_url = os::utf16_to_utf8(std::u16string(source_uri.begin(), source_uri.end()));
    call.window_label = window_label;
    call.webview_label = window_label;
    const auto result = dispatch(app, call);
    reply["result"] = result ? *result : nlohmann::json();
    reply["error"] = result ? nlohmann::json() : nlohmann::json(result.error());
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vantil::shell::win32
