/*
 * Reads the target of the /proc/self/exe link, doubling the buffer until the result fits.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "os/executable_path.hpp"

namespace vantil::os {

std::expected<std::filesystem::path, std::string> executable_path() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::unexpected(std::string(std::strerror(errno)));
        // readlink cuts silently and adds no terminator, so only a count below the buffer size
        // proves the path whole.
        if (static_cast<std::size_t>(n) < buffer.size()) return std::filesystem::path(std::string(buffer.data(), n));
        buffer.resize(buffer.size() * 2);  // possibly cut: try again with more room
    }
}

}  // namespace vantil::os
