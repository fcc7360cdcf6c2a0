#include "os/temp_dir.hpp"

#include <cstdlib>

namespace vantil::os {

std::expected<std::filesystem::path, std::error_code> user_temp_dir() {
    const char* value = std::getenv("TMPDIR");
    std::filesystem::path dir = (value != nullptr && *value != '\0') ? value : "/tmp";
    if (dir.is_relative()) {
        std::error_code ec;
        dir = std::filesystem::absolute(dir, ec);
        if (ec) return std::unexpected(ec);
    }
    return dir;
}

}  // namespace vantil::os
