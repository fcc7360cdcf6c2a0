#pragma once
// The scripts that carry calls from web content to the native bridge.

#include <string>
#include <string_view>

namespace vantil::shell::gtk {

inline constexpr std::string_view kBridgeHandlerName = "vantil";

// Runs in the page's own world: window.vantil.invoke(command, args) -> Promise.
std::string page_bridge_script();
// Runs in the bridge's isolated world, where the page cannot reach: adds the key and the
// frame's own address, which the page cannot forge there, and forwards to the native side.
std::string isolated_bridge_script(std::string_view key);

}  // namespace vantil::shell::gtk
