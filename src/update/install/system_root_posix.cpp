/*
 * Reads the variable from the process environment and passes it on unchanged, provided it is valid
 * UTF-8.
 */
#include "update/install/system_root.hpp"

#include <cstdlib>

#include "os/native_text.hpp"

namespace vantil::update {

std::optional<std::string> system_root_text() {
    const char* value = std::getenv("SYSTEMROOT");
    if (value == nullptr || !os::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

}  // namespace vantil::update
