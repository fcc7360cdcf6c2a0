/*
 * Takes the path unchanged, as Unix paths are native here.
 */
#include "support/test_paths.hpp"

namespace vantil::test {

std::filesystem::path native_path(std::string_view unix_path) { return std::filesystem::path(std::string(unix_path)); }

}  // namespace vantil::test
