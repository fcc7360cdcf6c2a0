#include "os/terminal.hpp"

#include <windows.h>

namespace vantil::os {

bool is_terminal(StandardStream stream) {
    // A console handle has a console mode; a file, a pipe or the NUL device has none (the C
    // runtime's isatty calls NUL a terminal).
    const DWORD which = stream == StandardStream::Input    ? STD_INPUT_HANDLE
                        : stream == StandardStream::Output ? STD_OUTPUT_HANDLE
                                                           : STD_ERROR_HANDLE;
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace vantil::os
