#include "shell/app_builder.hpp"

#include <cstdio>
#include <cstdlib>

#include "manifest/command_names.hpp"
#include "os/command_line.hpp"
#include "os/random_bytes.hpp"
#include "shell/app_state.hpp"
#include "shell/process_restart.hpp"

namespace vantil::shell {

namespace {

void register_builtin_commands(AppState& state) {
    namespace names = manifest::commands;
    // Takes a pointer to a manifest member and makes a handler that reads that field when called,
    // ignoring arguments and window label.
    const auto identity = [](auto field) {
        return [field](const AppHandle& app, const nlohmann::json&, std::string_view) -> CommandResult {
            return nlohmann::json(app.manifest().*field);
        };
    };
    state.commands.emplace(names::kAppName, identity(&manifest::AppManifest::product_name));
    state.commands.emplace(names::kAppVersion, identity(&manifest::AppManifest::version));
    state.commands.emplace(names::kAppIdentifier, identity(&manifest::AppManifest::identifier));
    for (const auto name : {names::kWindowTitle, names::kWindowInnerSize}) {
        state.commands.emplace(name, [name](const AppHandle& app, const nlohmann::json& args, std::string_view label) {
            return app.state().backend->window_command(label, name, args);
        });
    }
}

}  // namespace

AppBuilder::AppBuilder(ShellOptions options) : options_(std::move(options)) {
    prepare_platform();
    unsigned char key[16];
    if (os::fill_random_bytes(key)) {
        static constexpr char kHex[] = "0123456789abcdef";
        for (const unsigned char b : key) {
            bridge_key_ += kHex[b >> 4];
            bridge_key_ += kHex[b & 15];
        }
    }
}

AppBuilder& AppBuilder::register_component(std::string name, std::shared_ptr<Component> component) {
    components_.emplace_back(std::move(name), std::move(component));
    return *this;
}

AppBuilder& AppBuilder::set_startup_hook(StartupHook hook) {
    hook_ = std::move(hook);
    return *this;
}

std::expected<int, std::string> AppBuilder::run_to_end(manifest::AppManifest manifest) && {
    auto state = std::make_shared<AppState>();
    state->manifest = std::move(manifest);
    state->components = std::move(components_);
    if (bridge_key_.empty()) return std::unexpected(std::string("the system random source failed"));
    state->backend = make_backend(options_, bridge_key_);
    register_builtin_commands(*state);
    const AppHandle app(state);

    if (auto started = state->backend->start(app); !started) return std::unexpected(started.error());

    for (const auto& [name, component] : state->components) {
        const std::string section = "plugins." + name;
        if (auto ok = component->initialise(app, state->manifest.settings_for(name)); !ok) {
            state->backend->cleanup();
            return std::unexpected("failed to initialise " + section + ": " + ok.error());
        }
        for (auto& command : component->commands()) {
            state->commands.emplace(
                command, [component, command](const AppHandle& a, const nlohmann::json& args, std::string_view) {
                    return component->invoke(a, command, args);
                });
        }
    }

    for (const auto& spec : state->manifest.windows) {
        if (!spec.create) continue;
        if (auto created = state->backend->create_window(spec); !created) {
            state->backend->cleanup();
            return std::unexpected("failed to create window \"" + spec.label + "\": " + created.error());
        }
    }

    // Read once the windows are up: the process's command line never changes, and on Windows
    // splitting it loads the system's shell library, which nothing before the window needs.
    state->command_line = os::current_command_line();

    // One shot: the hook is moved out, so nothing can call it again.
    if (auto hook = std::exchange(hook_, nullptr)) {
        if (auto ok = hook(app); !ok) {
            state->backend->cleanup();
            return std::unexpected("the start-up hook failed: " + ok.error());
        }
    }

    const int code = state->backend->run_event_loop();
    state->backend->cleanup();
    if (state->restart_requested) {
        // The restart was asked off the main thread; the loop ended for it.
        start_again(state->command_line);
        return 0;
    }
    return code;
}

std::string AppBuilder::run(manifest::AppManifest manifest) && {
    auto code = std::move(*this).run_to_end(std::move(manifest));
    if (!code) return code.error();
    // Worker threads may still be inside a network wait; ending here leaves them no chance to
    // touch state that static destructors would tear down.
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit need not write out stdio buffers, hence the two flushes before it.
    std::_Exit(*code);
}

}  // namespace vantil::shell
