#pragma once
// Strings as the operating system hands them over: UTF-16 (possibly with unpaired surrogates)
// on Windows, bytes on Linux. Converted to text only where a text is needed.

#include <string>
#include <vector>

namespace vantil::os {

#ifdef _WIN32
using NativeString = std::wstring;
#else
using NativeString = std::string;
#endif

// A process command line: the program path first, then the arguments.
using NativeArgs = std::vector<NativeString>;

}  // namespace vantil::os
