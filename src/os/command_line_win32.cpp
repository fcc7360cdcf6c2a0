#include "os/command_line.hpp"

#include <windows.h>

#include <shellapi.h>

namespace vantil::os {

NativeArgs current_command_line() {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    NativeArgs args;
    if (!argv) return args;
    for (int i = 0; i < count; ++i) args.emplace_back(argv[i]);
    LocalFree(argv);
    return args;
}

}  // namespace vantil::os
