/*
 * Ends or restarts the application on command through the app handle, with commands() and invoke()
 * both drawing on kProcess so that the announced and the handled names stay in step.
 */
#include "app/process_control.hpp"

#include <limits>

#include "manifest/command_names.hpp"
#include "shell/app_handle.hpp"

namespace vantil::app {

std::vector<std::string> ProcessControl::commands() const {
    return {manifest::commands::kProcess.begin(), manifest::commands::kProcess.end()};
}

shell::CommandResult ProcessControl::invoke(const shell::AppHandle& app, std::string_view command,
                                            const nlohmann::json& args) {
    // Position in kProcess selects the action, so reordering that array would swap exit and
    // restart.
    if (command == manifest::commands::kProcess[0]) {
        const auto code = args.is_object() ? args.find("code") : args.end();
        // The range is tested on 64 bits before narrowing to int: 2147483648 is refused rather
        // than wrapped, and 3.0 fails as a non-integer.
        if (code == args.end() || !code->is_number_integer() ||
            code->get<std::int64_t>() < std::numeric_limits<int>::min() ||
            code->get<std::int64_t>() > std::numeric_limits<int>::max()) {
            return std::unexpected(std::string("invalid args for command exit: \"code\" must be a 32-bit integer"));
        }
        app.exit(code->get<int>());
        return nlohmann::json();
    }
    if (command == manifest::commands::kProcess[1]) app.restart();
    return std::unexpected("command " + std::string(command) + " not found");
}

}  // namespace vantil::app
