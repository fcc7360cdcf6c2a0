#include "update/blake2b.hpp"

#include <sodium.h>

#include <algorithm>

#include "update/sodium_runtime.hpp"

namespace vantil::update {

std::array<unsigned char, 64> blake2b_512(std::span<const unsigned char> data) {
    // Initialising first selects the vectorised compression function.
    (void)sodium_ready();
    // Large pieces keep the per-call overhead negligible; the state hashes them in 128-byte blocks.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 64);
    for (std::size_t at = 0; at < data.size(); at += kPiece) {
        const std::size_t length = std::min(kPiece, data.size() - at);
        crypto_generichash_update(&state, data.data() + at, length);
    }
    std::array<unsigned char, 64> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

}  // namespace vantil::update
