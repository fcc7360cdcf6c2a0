#pragma once
// The background update attempt made at every start: create the feed client, check once,
// download and verify an offered package, hand it to the installer. Every error is dropped
// where it arises; nothing is shown or logged.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "os/native_string.hpp"
#include "update/install/launch_settings.hpp"
#include "update/update_error.hpp"
#include "update/update_settings.hpp"

namespace vantil::update {

// What the task needs of the running application, as plain values and callables.
struct UpdateTaskContext {
    // The settings the update component accepted at start-up, with its registration options.
    std::function<std::optional<std::pair<UpdateSettings, UpdaterOptions>>()> settings;
    std::string app_name;
    std::string product_identifier;  // with the machine's identifier, the staged-rollout bucket
    std::string version;             // the running version's text
    os::NativeArgs start_args;
    std::function<void()> before_exit;  // the shell's clean-up before exit
    std::function<void()> restart;      // the shell's restart; does not return
    std::string extra_trust_anchor;     // demo and test builds only
};

// How the installer of this application is started, from the context and the accepted settings.
[[nodiscard]] LaunchSettings launch_settings_for(const UpdateTaskContext& context, const UpdateSettings& settings);

// Prepares and starts the installer of the verified package of release `version`.
using InstallOperation =
    std::function<Result<void>(const LaunchSettings&, std::string_view version, std::span<const unsigned char>)>;

class UpdateTask {
  public:
    // Where the attempt ended; only tests look at it.
    enum class Outcome { NoSettings, ClientFailed, CheckFailed, NoUpdate, DownloadFailed, InstallFailed };

    // `install` defaults to the installer launch of this platform.
    explicit UpdateTask(UpdateTaskContext context, InstallOperation install = {});

    // Runs the attempt to its end on the calling (worker) thread. A hand-off that succeeds
    // without ending the process leads to a restart, which does not return.
    Outcome run() &&;

  private:
    UpdateTaskContext context_;
    InstallOperation install_;
};

}  // namespace vantil::update
