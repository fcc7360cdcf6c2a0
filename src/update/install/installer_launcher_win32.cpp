#include "update/install/installer_launcher.hpp"

#include <windows.h>
// shellapi.h needs the definitions of windows.h.
#include <shellapi.h>

#include <cstdint>
#include <cstdio>

namespace vantil::update {

Result<void> InstallerLauncher::launch(const LaunchSettings& launch, InstallerRecord record) {
    // Built before the action: a command line that cannot be used leaves the application whole.
    const auto built = installer_command_for(launch, record);
    if (!built) return std::unexpected(built.error());
    const InstallerCommand& command = *built;
    if (launch.before_exit) launch.before_exit();
    const HINSTANCE result =
        ::ShellExecuteW(nullptr, L"open", command.program.c_str(), command.parameters.c_str(), nullptr, SW_SHOW);
    const auto code = static_cast<long long>(reinterpret_cast<std::intptr_t>(result));
    if (code > 32) {
        // The installer owns its file now; nothing else is cleaned up.
        record.release_removal_guard();
        std::fflush(stdout);
        ::ExitProcess(0);
    }
    return fail(ErrorKind::Io, shell_execute_failure_text(code));
}

}  // namespace vantil::update
