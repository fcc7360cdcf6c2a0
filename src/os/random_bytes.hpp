#pragma once
// Bytes from the operating system's cryptographic random source.

#include <expected>
#include <span>
#include <system_error>

namespace vantil::os {

// Fills `out` completely or reports why the system source refused.
std::expected<void, std::error_code> fill_random_bytes(std::span<unsigned char> out);

}  // namespace vantil::os
