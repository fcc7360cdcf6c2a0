/*
 * Turns a call from a page into a run of a registered command. dispatch works out from the origin
 * of the calling document whether the caller is local, asks the permission set, and then looks the
 * command up.
 */
#include "shell/bridge.hpp"

#include <algorithm>
#include <cctype>

#include "shell/app_state.hpp"

namespace vantil::shell {

std::string origin_of(std::string_view url) {
    const auto colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return {};
    const auto end = url.find_first_of("/?#", colon + 3);
    std::string origin(url.substr(0, end));
    // Userinfo never belongs to an origin; an address that carries some is not trusted as ours.
    if (origin.find('@') != std::string::npos) return {};
    std::ranges::transform(origin, origin.begin(), [](unsigned char c) { return std::tolower(c); });
    return origin;
}

CommandResult dispatch(const AppHandle& app, const BridgeCall& call) {
    auto& state = app.state();
    manifest::Caller caller;
    caller.local =
        state.backend && !call.frame_url.empty() && origin_of(call.frame_url) == state.backend->local_origin();
    caller.url = call.frame_url;
    caller.window = call.window_label;
    caller.webview = call.webview_label;
    // Checked before the lookup, so a refused caller gets the same answer whether or not the
    // command exists.
    if (!state.manifest.permissions.allows(call.command, caller)) {
        return std::unexpected("command " + call.command + " not allowed");
    }
    const auto it = state.commands.find(call.command);
    if (it == state.commands.end()) return std::unexpected("command " + call.command + " not found");
    return it->second(app, call.args, call.window_label);
}

}  // namespace vantil::shell
