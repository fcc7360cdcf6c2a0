#pragma once
// The last step of an update: prepare the installer, run the before-exit action, start the
// installer through the shell and end the process with exit code 0. Returns only on failure.

#include <span>
#include <string>
#include <string_view>

#include "update/install/installer_command.hpp"
#include "update/install/launch_settings.hpp"
#include "update/install/package_preparation.hpp"
#include "update/update_error.hpp"

namespace vantil::update {

struct InstallerLauncher {
    // Prepare the package of release `version`, then launch. Never returns when the installer
    // was started.
    static Result<void> install(const LaunchSettings& launch, std::string_view version,
                                std::span<const unsigned char> package);

    // The launch half on its own, for a record prepared already: command line, before-exit
    // action, start, end. A refused command line or start drops the record, which deletes a
    // written installer; a refused command line also leaves the action unrun.
    static Result<void> launch(const LaunchSettings& launch, InstallerRecord record);
};

// The command line the launch hands to the shell for these settings and this record, or why
// the installer could not be started with them.
Result<InstallerCommand> installer_command_for(const LaunchSettings& launch, const InstallerRecord& record);

// The text of a refused start for a shell-execute return value of 32 or less.
std::string shell_execute_failure_text(long long code);

}  // namespace vantil::update
