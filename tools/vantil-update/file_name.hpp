#pragma once
// The last component of a path given on the command line, as UTF-8: what goes into a signed
// comment or a URL.
#include <string>

namespace vantil::tool {

[[nodiscard]] std::string utf8_file_name(const std::string& path_text);

}  // namespace vantil::tool
