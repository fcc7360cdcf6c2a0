#pragma once
// Assembles the application: components by name, the one-shot start-up hook, then run.

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "manifest/app_manifest.hpp"
#include "shell/app_handle.hpp"
#include "shell/component.hpp"
#include "shell/shell_options.hpp"

namespace vantil::shell {

// Receives the running application once, after its windows exist, before the loop handles input.
using StartupHook = std::function<std::expected<void, std::string>(const AppHandle&)>;

class AppBuilder {
  public:
    // Draws the bridge key. The process's command line is recorded when the application runs.
    explicit AppBuilder(ShellOptions options = {});

    AppBuilder& register_component(std::string name, std::shared_ptr<Component> component);
    AppBuilder& set_startup_hook(StartupHook hook);

    // Initialises the components, creates the windows marked for creation, calls the hook,
    // runs the event loop and then ends the process with the loop's exit code (restarting
    // first when a restart was asked for). Returns only when setting up fails.
    [[nodiscard]] std::string run(manifest::AppManifest manifest) &&;

    // As run, but returns the loop's exit code instead of ending the process (tests).
    [[nodiscard]] std::expected<int, std::string> run_to_end(manifest::AppManifest manifest) &&;

  private:
    ShellOptions options_;
    std::vector<std::pair<std::string, std::shared_ptr<Component>>> components_;
    StartupHook hook_;
    std::string bridge_key_;  // hex of 16 random bytes; empty when the random source failed
};

}  // namespace vantil::shell
