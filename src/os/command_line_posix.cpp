/*
 * Rebuilds the argument list by splitting the kernel's /proc/self/cmdline at its NUL bytes; an
 * unreadable file yields an empty list.
 */
#include "os/command_line.hpp"

#include <fstream>
#include <iterator>

namespace vantil::os {

NativeArgs current_command_line() {
    // NUL-separated, each argument NUL-terminated; bytes kept as they are.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    NativeArgs args;
    std::size_t start = 0;
    while (start < all.size()) {
        const auto end = all.find('\0', start);
        if (end == std::string::npos) {
            args.emplace_back(all.substr(start));
            break;
        }
        args.emplace_back(all.substr(start, end - start));
        // Stepping just past the NUL keeps empty arguments: "a\0\0b\0" gives "a", "" and "b".
        start = end + 1;
    }
    return args;
}

}  // namespace vantil::os
