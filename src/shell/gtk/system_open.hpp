#pragma once
// The desktop's own handler for an address, the default SystemOpener on Linux.

#include "shell/system_opener.hpp"

namespace vantil::shell::gtk {

[[nodiscard]] SystemOpener desktop_opener();

}  // namespace vantil::shell::gtk
