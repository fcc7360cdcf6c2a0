#pragma once
// Unkeyed BLAKE2b with a 64-byte digest, computed in one streaming pass.
#include <array>
#include <span>

namespace vantil::update {

[[nodiscard]] std::array<unsigned char, 64> blake2b_512(std::span<const unsigned char> data);

}  // namespace vantil::update
