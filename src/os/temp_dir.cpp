/*
 * Resolves a relative directory against the current one; an absolute path comes back unchanged,
 * and failure becomes an error value.
 */
#include "os/temp_dir.hpp"

namespace vantil::os {

std::expected<std::filesystem::path, std::error_code> absolute_temp_dir(std::filesystem::path dir) {
    if (dir.is_absolute()) return dir;
    std::error_code ec;
    dir = std::filesystem::absolute(dir, ec);
    if (ec) return std::unexpected(ec);
    return dir;
}

}  // namespace vantil::os
