#pragma once
// Names of the native commands that exist in this program, in one place: the shell registers
// handlers under them and the manifest grants (or declines to grant) them.

#include <array>
#include <string_view>

namespace vantil::manifest::commands {

// The shell's own commands, by area.
inline constexpr std::string_view kAppName = "app.name";
inline constexpr std::string_view kAppVersion = "app.version";
inline constexpr std::string_view kAppIdentifier = "app.identifier";
inline constexpr std::string_view kWindowTitle = "window.title";
inline constexpr std::string_view kWindowInnerSize = "window.inner_size";

// The components' commands: registered, never granted to web content.
inline constexpr std::array<std::string_view, 4> kUpdater = {"updater.check", "updater.download", "updater.install",
                                                             "updater.download_and_install"};
inline constexpr std::array<std::string_view, 2> kProcess = {"process.exit", "process.restart"};

}  // namespace vantil::manifest::commands
