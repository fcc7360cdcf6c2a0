/*
 * Passes TMPDIR, or /tmp when that is unset or empty, through absolute_temp_dir().
 */
#include "os/temp_dir.hpp"

#include <cstdlib>

namespace vantil::os {

std::expected<std::filesystem::path, std::error_code> user_temp_dir() {
    const char* value = std::getenv("TMPDIR");
    return absolute_temp_dir((value != nullptr && *value != '\0') ? value : "/tmp");
}

}  // namespace vantil::os
