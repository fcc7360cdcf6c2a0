#include "shell/bridge.hpp"

#include "net/url.hpp"
#include "shell/app_state.hpp"
#include "shell/link_rule.hpp"

namespace vantil::shell {

CommandResult dispatch(const AppHandle& app, const BridgeCall& call) {
    auto& state = app.state();
    manifest::Caller caller;
    const auto origin = trusted_origin(call.frame_url);
    caller.local = state.backend && !origin.empty() && origin == net::origin_of(state.backend->local_origin());
    caller.url = call.frame_url;
    caller.window = call.window_label;
    caller.webview = call.webview_label;
    if (!state.manifest.permissions.allows(call.command, caller)) {
        return std::unexpected("command " + call.command + " not allowed");
    }
    const auto it = state.commands.find(call.command);
    if (it == state.commands.end()) return std::unexpected("command " + call.command + " not found");
    return it->second(app, call.args, call.window_label);
}

}  // namespace vantil::shell
