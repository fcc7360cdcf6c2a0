#include "update/signature/blake2b.hpp"

#include <algorithm>

#include "update/signature/sodium_runtime.hpp"

namespace vantil::update {

Blake2b512::Blake2b512() {
    // Initialising first selects the vectorised compression function.
    (void)sodium_ready();
    crypto_generichash_init(&state_, nullptr, 0, 64);
}

void Blake2b512::update(std::span<const unsigned char> data) {
    // Large pieces keep the per-call overhead negligible; the state hashes them in 128-byte blocks.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    for (std::size_t at = 0; at < data.size(); at += kPiece) {
        const std::size_t length = std::min(kPiece, data.size() - at);
        crypto_generichash_update(&state_, data.data() + at, length);
    }
}

Blake2b512Digest Blake2b512::finish() {
    Blake2b512Digest digest{};
    crypto_generichash_final(&state_, digest.data(), digest.size());
    return digest;
}

Blake2b512Digest blake2b_512(std::span<const unsigned char> data) {
    Blake2b512 hash;
    hash.update(data);
    return hash.finish();
}

}  // namespace vantil::update
