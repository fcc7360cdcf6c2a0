#pragma once
// Starting this executable again, as a separate process, with a recorded command line.

#include <string>

#include "os/native_string.hpp"

namespace vantil::shell {

// Starts the running executable with `command_line` (program first, kept as recorded).
// Returns an error description when the new process could not be started.
std::string start_again(const os::NativeArgs& command_line);

}  // namespace vantil::shell
