#include "update/signature/ed25519.hpp"

#include <sodium.h>

#include "update/signature/sodium_runtime.hpp"

namespace vantil::update {

bool ed25519_verify(std::span<const unsigned char, 64> signature, std::span<const unsigned char> message,
                    std::span<const unsigned char, 32> public_key) {
    // Fail closed: a library that did not initialise verifies nothing.
    if (!sodium_ready()) return false;
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), public_key.data()) == 0;
}

}  // namespace vantil::update
