#include <windows.h>

#include <cstdio>

#include "arguments.hpp"
#include "os/command_line.hpp"
#include "os/native_text.hpp"

namespace vantil::tool {

// main's argv is in the ANSI code page, which garbles everything outside it: read the wide
// command line instead. An unpaired surrogate becomes U+FFFD.
Args command_arguments(int, char**) {
    ::SetConsoleOutputCP(CP_UTF8);
    const os::NativeArgs native = os::current_command_line();
    Args args;
    for (std::size_t i = 1; i < native.size(); ++i) args.push_back(os::native_to_utf8(native[i]));
    return args;
}

std::filesystem::path argument_path(const std::string& text) {
    return std::filesystem::path(os::utf8_to_native(text));
}

std::FILE* open_argument_file(const std::string& text, const char* mode) {
    return ::_wfopen(os::utf8_to_native(text).c_str(), os::utf8_to_native(mode).c_str());
}

}  // namespace vantil::tool
