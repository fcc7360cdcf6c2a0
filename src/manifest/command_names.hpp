#pragma once
// Names of the native commands that exist in this program, in one place: the shell registers
// handlers under them and the manifest grants (or declines to grant) them.

#include <array>
#include <string_view>

namespace vantil::manifest::commands {

// The shell's own commands, by area.
inline constexpr std::string_view app_name = "app.name";
inline constexpr std::string_view app_version = "app.version";
inline constexpr std::string_view app_identifier = "app.identifier";
inline constexpr std::string_view window_title = "window.title";
inline constexpr std::string_view window_inner_size = "window.inner_size";

// The components' commands: registered, never granted to web content.
inline constexpr std::array<std::string_view, 4> updater = {"updater.check", "updater.download", "updater.install",
                                                            "updater.download_and_install"};
inline constexpr std::array<std::string_view, 2> process = {"process.exit", "process.restart"};

}  // namespace vantil::manifest::commands
