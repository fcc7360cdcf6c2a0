#pragma once
// How the installer of a verified package is started: what the update task assembles from the
// settings and from what the running application gave it. Nothing here comes from the feed.

#include <functional>
#include <optional>
#include <string>

#include "os/native_string.hpp"
#include "update/update_settings.hpp"

namespace vantil::update {

struct LaunchSettings {
    std::string app_name{};                    // names the update directory
    std::optional<WindowsSettings> windows{};  // install mode and installer arguments
    os::NativeArgs start_args{};               // program path first; never passed on
    bool relaunch = true;                      // the installer starts the application again
    std::function<void()> before_exit{};       // may be empty
};

}  // namespace vantil::update
