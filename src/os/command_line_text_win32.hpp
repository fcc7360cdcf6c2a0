#pragma once
// The one text CreateProcessW takes for a program and its arguments.

#include <string>

#include "os/native_string.hpp"

namespace vantil::os {

// The program first, quoted whole (the parser never unescapes it), then each argument quoted
// where needed so that CommandLineToArgvW and the C runtime in the child read it back unchanged:
// backslashes double only before a quote or the closing quote.
std::wstring command_line_text(const NativeArgs& command_line);

}  // namespace vantil::os
