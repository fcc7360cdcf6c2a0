#include "os/random_bytes.hpp"

#include <sys/random.h>

#include <cerrno>

namespace vantil::os {

std::expected<void, std::error_code> fill_random_bytes(std::span<unsigned char> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        // getrandom returns at most 32 MiB per call and may be interrupted by a signal.
        const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(std::error_code(errno, std::generic_category()));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace vantil::os
