/*
 * Turns a configured key text into its algorithm tag, key id and raw key. decode() removes the
 * outer Base64 layer, and parse() then decodes the second line, which is Base64 of its own, and
 * slices the record at fixed offsets.
 */
#include "update/signature/minisign_public_key.hpp"

#include <algorithm>

#include "update/signature/base64.hpp"
#include "update/signature/minisign_text.hpp"

namespace vantil::update {

Result<MinisignPublicKey> MinisignPublicKey::parse(std::string_view decoded_text) {
    const auto lines = minisign_lines(decoded_text, 2);
    if (lines.size() < 2) return std::unexpected(UpdateError::signature(SignatureReason::InvalidEncoding));
    const auto record = base64_decode_line(lines[1]);
    if (!record || record->size() != kRecordSize)
        return std::unexpected(UpdateError::signature(SignatureReason::InvalidEncoding));
    const unsigned char* bytes = record->data();
    // Bytes 0x45 0x64 spell "Ed" and 0x45 0x44 spell "ED". The size check above covers this read
    // and the copies below: 2 + 8 + 32 = 42.
    if (bytes[0] != 0x45 || (bytes[1] != 0x64 && bytes[1] != 0x44))
        return std::unexpected(UpdateError::signature(SignatureReason::UnsupportedAlgorithm));

    MinisignPublicKey key;
    std::copy_n(bytes, 2, key.algorithm.begin());
    std::copy_n(bytes + 2, 8, key.key_id.begin());
    std::copy_n(bytes + 10, 32, key.key.begin());
    return key;
}

Result<MinisignPublicKey> MinisignPublicKey::decode(std::string_view key_text) {
    const auto text = decode_minisign_text(key_text);
    if (!text) return std::unexpected(text.error());
    return parse(*text);
}

}  // namespace vantil::update
