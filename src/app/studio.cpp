/*
 * Assembles the application and hands control to the shell for good. Components and the start-up
 * hook are set on the builder first, then the manifest is built on a separate large-stack thread
 * and moved into the run. A failed manifest build ends the process on the spot, while a thread
 * error or a run that returns is thrown as StartupFailure for run_process to report.
 */
#include "app/studio.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/process_control.hpp"
#include "app/process_entry.hpp"
#include "app/startup_hook.hpp"
#include "app/updater_component.hpp"
#include "manifest/manifest_builder.hpp"
#include "os/thread_with_stack.hpp"
#include "shell/app_builder.hpp"

namespace vantil::app {

namespace {

constexpr std::size_t kManifestStackBytes = 8 * 1024 * 1024;

}  // namespace

void run_studio(const manifest::BuildValues& values, const StudioProbe& probe) {
    shell::ShellOptions options;
    options.extra_trust_anchor = std::string(values.extra_trust_anchor);
    shell::AppBuilder builder(std::move(options));
    builder.register_component("updater", std::make_shared<UpdaterComponent>());
    builder.register_component("process", std::make_shared<ProcessControl>());
    // The empty hook also leaves out the leftover cleanup and after_startup_hook, as
    // make_startup_hook is where both are run.
    if (probe.without_update_task) {
        builder.set_startup_hook([](const shell::AppHandle&) -> std::expected<void, std::string> { return {}; });
    } else {
        builder.set_startup_hook(make_startup_hook(std::string(values.extra_trust_anchor), probe.after_startup_hook));
    }

    std::optional<manifest::AppManifest> built;
    const auto thread_error = os::run_on_thread_with_stack(kManifestStackBytes, [&] {
        auto result = manifest::build_app_manifest(values);
        if (!result) {
            // Nothing has been shown yet and nothing needs unwinding: end here.
            write_startup_error("the generated application context failed during creation: " + result.error());
            // _Exit flushes no streams and runs no destructors, so standard output is flushed by
            // hand.
            std::fflush(stdout);
            std::_Exit(kFailureExitCode);
        }
        built = std::move(*result);
    });
    if (!thread_error.empty()) throw StartupFailure("unable to create thread with 8MiB stack: " + thread_error);

    // built holds a value here: a failed build has ended the process and a thread error has
    // thrown.
    if (probe.adjust_manifest) probe.adjust_manifest(*built);
    const auto failure = std::move(builder).run(std::move(*built));
    throw StartupFailure("error running Vantil Studio: " + failure);
}

}  // namespace vantil::app
