#include "support/test_paths.hpp"

#include <algorithm>

namespace vantil::test {

// Wine maps the Unix root to drive Z:.
std::filesystem::path native_path(std::string_view unix_path) {
    std::string p = "Z:" + std::string(unix_path);
    std::replace(p.begin(), p.end(), '/', '\\');
    return std::filesystem::path(p);
}

}  // namespace vantil::test
