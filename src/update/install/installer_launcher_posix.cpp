#include "update/install/installer_launcher.hpp"

namespace vantil::update {

// There is no installer to start on this platform: the record is dropped, which deletes a
// written installer file, and the caller keeps running.
Result<void> InstallerLauncher::launch(const LaunchSettings&, InstallerRecord) {
    return fail(ErrorKind::Unsupported, "installing updates is not supported on this platform");
}

}  // namespace vantil::update
