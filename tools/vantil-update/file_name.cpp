#include "file_name.hpp"

#include "arguments.hpp"

namespace vantil::tool {

std::string utf8_file_name(const std::string& path_text) {
    // Through the platform's path rules, so that "\" separates on Windows only.
    const auto name = argument_path(path_text).filename().u8string();
    return {name.begin(), name.end()};
}

}  // namespace vantil::tool
