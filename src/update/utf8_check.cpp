/*
 * Walks the bytes once, letting each lead byte set the sequence length and the range allowed for
 * the second byte.
 */
#include "update/utf8_check.hpp"

namespace vantil::update {

bool is_valid_utf8(std::span<const unsigned char> bytes) {
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // The bounds test comes first, so a sequence cut off by the end of input fails without reading
    // past it.
    const auto continuation = [&](std::size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return at < n && bytes[at] >= low && bytes[at] <= high;
    };
    while (i < n) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            i += 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            if (!continuation(i + 1)) return false;
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // E0 would allow overlong forms below A0, ED the surrogates from A0.
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            // For example ED A0 80 would be U+D800, and A0 is above 9F.
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            if (!continuation(i + 1, low, high) || !continuation(i + 2)) return false;
            i += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // F0 would allow overlong forms below 90, F4 code points above U+10FFFF from 90.
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            if (!continuation(i + 1, low, high) || !continuation(i + 2) || !continuation(i + 3)) return false;
            i += 4;
        } else {
            // Lands here for a stray 80 to BF, for C0 and C1, and for F5 upwards.
            return false;
        }
    }
    // Empty input is valid.
    return true;
}

}  // namespace vantil::update
