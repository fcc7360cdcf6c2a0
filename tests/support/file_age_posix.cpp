/*
 * Counts back from the file clock's own now, and reports errors as false instead of throwing.
 */
#include "support/file_age.hpp"

namespace vantil::test {

bool set_age(const std::filesystem::path& path, std::chrono::seconds age) {
    std::error_code error;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age, error);
    return !error;
}

}  // namespace vantil::test
