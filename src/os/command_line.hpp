#pragma once
// The command line this process was started with, as the operating system holds it.

#include "os/native_string.hpp"

namespace vantil::os {

// Program first, then the arguments, unchanged. Empty if the system cannot tell.
NativeArgs current_command_line();

}  // namespace vantil::os
