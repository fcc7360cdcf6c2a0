#pragma once
// The program's main function: the fixed order in which the application is assembled and run.

#include <functional>

#include "manifest/app_manifest.hpp"
#include "manifest/build_values.hpp"
#include "shell/app_handle.hpp"

namespace vantil::app {

struct StudioProbe {
    // Test builds only: may change the built manifest before the application runs.
    std::function<void(manifest::AppManifest&)> adjust_manifest;
    // Test builds only: told after the start-up hook has run, on the main thread.
    std::function<void(const shell::AppHandle&)> after_startup_hook;
    // Benchmark builds only: a hook that starts no update task, to weigh what the task costs.
    bool without_update_task = false;
};

// Builder, "updater", "process", hook, manifest on its own 8 MiB thread, run. Returns never:
// the shell ends the process. Throws StartupFailure when start-up cannot be completed.
[[noreturn]] void run_studio(const manifest::BuildValues& values, const StudioProbe& probe = {});

}  // namespace vantil::app
