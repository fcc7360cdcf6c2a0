/*
 * Maps the stream to its descriptor and asks isatty(); a failure, such as a closed descriptor,
 * counts as no terminal.
 */
#include "os/terminal.hpp"

#include <unistd.h>

namespace vantil::os {

bool is_terminal(StandardStream stream) {
    const int fd = stream == StandardStream::Input    ? STDIN_FILENO
                   : stream == StandardStream::Output ? STDOUT_FILENO
                                                      : STDERR_FILENO;
    return ::isatty(fd) != 0;
}

}  // namespace vantil::os
