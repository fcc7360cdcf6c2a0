#pragma once
// The one Ed25519 check of the package verification. It refuses a non-canonical S, a
// non-canonical or small-order public key and a small-order R, and uses the cofactorless
// equation, which is stricter than plain RFC 8032 verification.
#include <span>

namespace vantil::update {

[[nodiscard]] bool ed25519_verify(std::span<const unsigned char, 64> signature, std::span<const unsigned char> message,
                                  std::span<const unsigned char, 32> public_key);

}  // namespace vantil::update
