/*
 * Takes a package from its prepared record to the launch. install hands the record over to the
 * platform's launch, whose Windows form has installer_command_for translate settings and record
 * into the command builder's inputs, and uses shell_execute_failure_text to word a start that did
 * not happen.
 */
#include "update/install/installer_launcher.hpp"

#include <system_error>

#include "update/install/install_fs.hpp"
#include "update/install/system_root.hpp"

namespace vantil::update {

Result<void> InstallerLauncher::install(const LaunchSettings& launch, std::string_view version,
                                        std::span<const unsigned char> package) {
    auto record = prepare_package(package, launch.app_name, version);
    if (!record) return std::unexpected(record.error());
    // The parameter hides the member function of the same name, so the call has to be qualified.
    return InstallerLauncher::launch(launch, std::move(*record));
}

Result<InstallerCommand> installer_command_for(const LaunchSettings& launch, const InstallerRecord& record) {
    InstallerCommandInputs inputs;
    inputs.kind = record.kind();
    inputs.installer_path = record.path().native();
    // Without Windows settings the inputs keep their defaults: Passive mode and no installer
    // arguments.
    if (launch.windows) {
        inputs.install_mode = launch.windows->install_mode;
        inputs.installer_args = launch.windows->installer_args;
    }
    inputs.start_args = launch.start_args;
    inputs.relaunch = launch.relaunch;
    if (record.kind() == InstallerKind::Msi) inputs.system_root = system_root_text();
    return build_installer_command(inputs);
}

std::string shell_execute_failure_text(long long code) {
    // 2, 3, 5, 8 and 11 are also Win32 error codes, so the system can word them. 0 is handled
    // apart because as an error code it means success.
    switch (code) {
        case 0:
            return "the system is out of memory or resources";
        case 2:
        case 3:
        case 5:
        case 8:
        case 11:
            return fs::os_error_text(std::error_code(static_cast<int>(code), std::system_category()));
        case 26:
            return "a sharing violation occurred";
        case 27:
        case 31:
            return "no application is associated with the installer";
        case 28:
        case 29:
        case 30:
            return "the DDE transaction failed";
        case 32:
            return "the specified DLL was not found";
        default:
            return "ShellExecuteW failed with code " + std::to_string(code);
    }
}

}  // namespace vantil::update
