#pragma once
// The default window icon: the executable's own icon group 32512 read back as RGBA pixels at
// the system's large-icon size. Every failure means no icon; the start goes on without one.

#include <expected>
#include <string>

#include "manifest/app_manifest.hpp"

namespace vantil::manifest {

// The icon, or why there is none. Platforms without icon resources never have one.
std::expected<DefaultWindowIcon, std::string> load_default_window_icon();

// The size asked for: the system's, with a value below 1 replaced by 32.
[[nodiscard]] constexpr int icon_side(int system_value) {
    return system_value < 1 ? 32 : system_value;
}

}  // namespace vantil::manifest
