#include "shell/process_restart.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <vector>

extern char** environ;

namespace vantil::shell {

std::string start_again(const os::NativeArgs& command_line) {
    // The recorded program text may be relative or a name found on PATH; the kernel's link
    // names the executable that is actually running.
    std::vector<char*> argv;
    for (const auto& arg : command_line) argv.push_back(const_cast<char*>(arg.c_str()));
    std::string fallback = "/proc/self/exe";
    if (argv.empty()) argv.push_back(fallback.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
    return rc == 0 ? std::string{} : std::string(std::strerror(rc));
}

}  // namespace vantil::shell
