#pragma once
// The system's handler for an address, the default SystemOpener on Windows.

#include "shell/system_opener.hpp"

namespace vantil::shell::win32 {

// ShellExecuteW with the "open" verb, for web, mail and phone addresses only: the shell also
// starts programs and opens files, which no page may ask for.
[[nodiscard]] SystemOpener shell_opener();

}  // namespace vantil::shell::win32
