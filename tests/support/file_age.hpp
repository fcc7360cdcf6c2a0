#pragma once
// Dates a file or folder back, as if it had last been changed `age` ago.

#include <chrono>
#include <filesystem>

namespace vantil::test {

// False when the system refuses.
bool set_age(const std::filesystem::path& path, std::chrono::seconds age);

}  // namespace vantil::test
