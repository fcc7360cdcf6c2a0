#include "app/startup_hook.hpp"

#include "app/updater_component.hpp"
#include "app/worker_runtime.hpp"
#include "update/install/leftover_cleanup.hpp"
#include "update/update_task.hpp"

namespace vantil::app {

namespace {

update::UpdateTaskContext task_context(const shell::AppHandle& app, std::string extra_trust_anchor) {
    update::UpdateTaskContext context;
    // Each callable holds its own clone of the handle; the task outlives the hook.
    context.settings = [app]() -> std::optional<std::pair<update::UpdateSettings, update::UpdaterOptions>> {
        const auto component = app.component_as<UpdaterComponent>("updater");
        if (!component || !component->settings()) return std::nullopt;
        return std::pair(*component->settings(), component->options());
    };
    context.app_name = app.manifest().product_name;
    context.product_identifier = app.manifest().identifier;
    context.version = app.manifest().version;
    context.start_args = app.command_line();
    context.before_exit = [app] { app.cleanup_before_exit(); };
    context.restart = [app] { app.restart(); };
    context.extra_trust_anchor = std::move(extra_trust_anchor);
    return context;
}

}  // namespace

shell::StartupHook make_startup_hook(std::string extra_trust_anchor,
                                     std::function<void(const shell::AppHandle&)> probe) {
    return [anchor = std::move(extra_trust_anchor),
            probe = std::move(probe)](const shell::AppHandle& app) -> std::expected<void, std::string> {
        spawn_detached([task = std::make_shared<update::UpdateTask>(task_context(app, anchor))]() mutable {
            // The outcome is nobody's business: the attempt is silent whatever happens.
            (void)std::move(*task).run();
        });
        // The update directories earlier updates left, removed beside the check on the other
        // worker, so that neither the window nor the check waits for it; as silent as the task.
        spawn_detached(
            [name = app.manifest().product_name] { (void)update::remove_leftover_update_directories(name); });
        if (probe) probe(app);
        return {};
    };
}

}  // namespace vantil::app
