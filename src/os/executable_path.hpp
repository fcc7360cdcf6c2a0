#pragma once
// The path of the running executable, as the operating system reports it.

#include <expected>
#include <filesystem>
#include <string>

namespace vantil::os {

// A failure carries the operating system's error text.
[[nodiscard]] std::expected<std::filesystem::path, std::string> executable_path();

}  // namespace vantil::os
