/*
 * Answers queries from the shared AppState and ends or restarts the application. exit, and restart
 * off the main thread, first ask the backend's loop to end and leave the rest to the code after
 * the loop. Otherwise they clean up and end the process themselves.
 */
#include "shell/app_handle.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/app_state.hpp"
#include "shell/process_restart.hpp"

namespace vantil::shell {

CommandResult Component::invoke(const AppHandle&, std::string_view command, const nlohmann::json&) {
    return std::unexpected("command " + std::string(command) + " is not available");
}

const manifest::AppManifest& AppHandle::manifest() const {
    return state_->manifest;
}
const os::NativeArgs& AppHandle::command_line() const {
    return state_->command_line;
}

// The first match in registration order wins when a name was registered twice; null when there is
// none, which component_as passes on as null.
std::shared_ptr<Component> AppHandle::component(std::string_view name) const {
    for (const auto& [registered, component] : state_->components) {
        if (registered == name) return component;
    }
    return nullptr;
}

void AppHandle::cleanup_before_exit() const {
    if (state_->backend) state_->backend->cleanup();
}

void AppHandle::exit(int code) const {
    if (state_->backend && state_->backend->request_exit(code)) return;
    // No loop to end: end the process here, as the loop's end would.
    cleanup_before_exit();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

std::size_t AppHandle::window_count() const {
    return state_->backend ? state_->backend->window_count() : 0;
}

void AppHandle::restart() const {
    auto& backend = state_->backend;
    if (backend && !backend->on_main_thread()) {
        // Set before the request, because the loop may end at once and run_to_end reads the flag
        // after it.
        state_->restart_requested = true;
        if (backend->request_exit(kRestartExitCode)) {
            // The loop's end starts the new process; this thread must not run on meanwhile.
            for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
        }
    }
    // Reached on the main thread, or when no loop accepted the request.
    cleanup_before_exit();
    start_again(state_->command_line);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

}  // namespace vantil::shell
