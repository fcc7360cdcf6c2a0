#pragma once
// What an update task under test handed over: a stand-in for the installer launch that records
// the package, its version and the launch value, and counts restarts and before-exit calls.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/update_task.hpp"

namespace vantil::test {

struct UpdateTaskProbe {
    int installs = 0;
    std::vector<unsigned char> installed_bytes;
    std::string installed_version;
    update::LaunchSettings launch;
    int restarts = 0;
    int before_exit_calls = 0;

    [[nodiscard]] std::string installed_text() const { return {installed_bytes.begin(), installed_bytes.end()}; }
};

// An install operation that records into `probe` and succeeds or refuses as told.
inline update::InstallOperation recording_install(UpdateTaskProbe& probe, bool succeed) {
    return [&probe, succeed](const update::LaunchSettings& launch, std::string_view version,
                             std::span<const unsigned char> bytes) -> update::Result<void> {
        ++probe.installs;
        probe.installed_bytes.assign(bytes.begin(), bytes.end());
        probe.installed_version = version;
        probe.launch = launch;
        if (succeed) return {};
        return update::fail(update::ErrorKind::Unsupported, "test install refused");
    };
}

}  // namespace vantil::test
