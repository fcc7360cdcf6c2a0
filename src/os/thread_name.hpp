#pragma once
// Names the calling thread, as debuggers and crash reports show it.

#include <string>

namespace vantil::os {

// Best effort: a system without thread names keeps the thread unnamed. POSIX systems keep at
// most 15 bytes of the name.
void set_current_thread_name(const std::string& name);

}  // namespace vantil::os
