#pragma once
// The one path from web content to native commands. The caller's origin and window label come
// from the backend, never from the message, and the permission set is checked on every call.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/app_handle.hpp"

namespace vantil::shell {

struct BridgeCall {
    std::string command;
    nlohmann::json args;
    std::string frame_url;  // address of the calling document
    std::string window_label;
    std::string webview_label;
};

// Checks the call against the permission set and runs the command.
CommandResult dispatch(const AppHandle& app, const BridgeCall& call);

}  // namespace vantil::shell
