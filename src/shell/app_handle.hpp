#pragma once
// A cheap, cloneable, thread-safe reference to the running application: its manifest, its
// components with their shared state, its command line, and the shell's exit operations.

#include <memory>
#include <string_view>

#include "manifest/app_manifest.hpp"
#include "os/native_string.hpp"
#include "shell/component.hpp"

namespace vantil::shell {

struct AppState;

// The exit code with which a restart requested off the main thread ends the event loop.
inline constexpr int kRestartExitCode = 2147483647;

class AppHandle {
  public:
    explicit AppHandle(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

    [[nodiscard]] const manifest::AppManifest& manifest() const;
    // The process's command line as recorded when the application was built: program first.
    [[nodiscard]] const os::NativeArgs& command_line() const;

    [[nodiscard]] std::shared_ptr<Component> component(std::string_view name) const;
    template <class T>
    [[nodiscard]] std::shared_ptr<T> component_as(std::string_view name) const {
        return std::dynamic_pointer_cast<T>(component(name));
    }

    // Releases what the shell holds for the application and its windows. Any thread; once.
    void cleanup_before_exit() const;
    // Ends the application with `code`: the event loop ends and the shell ends the process.
    void exit(int code) const;
    // Starts the executable again with the recorded command line and ends this process. Off
    // the main thread the event loop does the restart and the calling thread never returns.
    [[noreturn]] void restart() const;

    [[nodiscard]] std::size_t window_count() const;
    [[nodiscard]] AppState& state() const { return *state_; }

  private:
    std::shared_ptr<AppState> state_;
};

}  // namespace vantil::shell
