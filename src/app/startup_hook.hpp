#pragma once
// The one-shot hook that starts the background update attempt.

#include <functional>
#include <string>

#include "shell/app_builder.hpp"

namespace vantil::app {

// Spawns the update task, detached, on the shared runtime and returns at once. `probe` (test
// builds only) is told afterwards.
shell::StartupHook make_startup_hook(std::string extra_trust_anchor,
                                     std::function<void(const shell::AppHandle&)> probe = {});

}  // namespace vantil::app
