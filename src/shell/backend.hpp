#pragma once
// What a platform backend (gtk/ on Linux, win32/ on Windows) provides to the shell. Only the shell's
// own code talks to it; the rest of the program sees AppHandle.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "manifest/app_manifest.hpp"
#include "shell/shell_options.hpp"

namespace vantil::shell {

class AppHandle;

class Backend {
  public:
    virtual ~Backend() = default;

    // Prepares the toolkit and the web context; fails when there is no display.
    virtual std::expected<void, std::string> start(const AppHandle& app) = 0;
    virtual std::expected<void, std::string> create_window(const manifest::WindowSpec& spec) = 0;
    [[nodiscard]] virtual std::size_t window_count() const = 0;
    // Runs the event loop on the calling (main) thread; returns the exit code it ended with.
    virtual int run_event_loop() = 0;
    // From any thread: asks the running loop to end with `code`. False when no loop runs.
    virtual bool request_exit(int code) = 0;
    // From any thread; once. Releases windows, web views and the web context.
    virtual void cleanup() = 0;
    [[nodiscard]] virtual bool on_main_thread() const = 0;
    // The scheme and host under which the asset store is served, e.g. "vantil://localhost".
    [[nodiscard]] virtual std::string local_origin() const = 0;

    // The shell's window commands, run on the main thread.
    virtual std::expected<nlohmann::json, std::string> window_command(std::string_view window_label,
                                                                      std::string_view command,
                                                                      const nlohmann::json& args) = 0;
};

// The platform's backend; defined by the backend folder that CMake picks.
// `bridge_key` authenticates the bridge's own script to the native side.
std::unique_ptr<Backend> make_backend(const ShellOptions& options, std::string bridge_key);

// What the platform must settle for the whole process before anything reads screen metrics
// (the manifest's default icon size among them); the application builder calls it first.
void prepare_platform();

}  // namespace vantil::shell
