#pragma once
// Unkeyed BLAKE2b with a 64-byte digest, computed in one streaming pass.
#include <sodium.h>

#include <array>
#include <span>

namespace vantil::update {

using Blake2b512Digest = std::array<unsigned char, 64>;

// For bytes that arrive piece by piece.
class Blake2b512 {
  public:
    Blake2b512();
    void update(std::span<const unsigned char> data);
    [[nodiscard]] Blake2b512Digest finish();

  private:
    crypto_generichash_state state_;
};

[[nodiscard]] Blake2b512Digest blake2b_512(std::span<const unsigned char> data);

}  // namespace vantil::update
