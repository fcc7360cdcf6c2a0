#pragma once
// The "SYSTEMROOT" environment variable as text, for finding msiexec.

#include <optional>
#include <string>

namespace vantil::update {

// nullopt when the variable is not set or its value is not valid Unicode.
std::optional<std::string> system_root_text();

}  // namespace vantil::update
