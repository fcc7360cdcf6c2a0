/*
 * Groups what AppBuilder::run_to_end fills and AppHandle and dispatch later read.
 */
#pragma once
// The shared state behind every AppHandle. Internal to the shell.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "manifest/app_manifest.hpp"
#include "os/native_string.hpp"
#include "shell/backend.hpp"
#include "shell/component.hpp"

namespace vantil::shell {

using CommandHandler =
    std::function<CommandResult(const AppHandle&, const nlohmann::json& args, std::string_view window_label)>;

struct AppState {
    manifest::AppManifest manifest;
    std::vector<std::pair<std::string, std::shared_ptr<Component>>> components;
    // The transparent std::less<> lets a string_view be looked up without building a std::string.
    std::map<std::string, CommandHandler, std::less<>> commands;
    os::NativeArgs command_line;
    std::unique_ptr<Backend> backend;
    // Atomic because restart sets it off the main thread and run_to_end reads it after the loop.
    std::atomic<bool> restart_requested{false};
};

}  // namespace vantil::shell
