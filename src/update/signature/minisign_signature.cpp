/*
 * Reads a signature text of four lines, the second and fourth of which are each Base64 of their
 * own. decode() removes the outer Base64 and parse() does the rest. No signature is verified here;
 * the code only establishes the sizes and the prefix that the verifier relies on.
 */
#include "update/signature/minisign_signature.hpp"

#include <algorithm>

#include "update/signature/base64.hpp"
#include "update/signature/minisign_text.hpp"

namespace vantil::update {
namespace {

std::unexpected<UpdateError> invalid_encoding() {
    return std::unexpected(UpdateError::signature(SignatureReason::InvalidEncoding));
}

}  // namespace

Result<MinisignSignature> MinisignSignature::parse(std::string_view decoded_text) {
    const auto lines = minisign_lines(decoded_text, 4);
    if (lines.size() < 4) return invalid_encoding();
    const auto record = base64_decode_line(lines[1]);
    if (!record || record->size() != kRecordSize) return invalid_encoding();
    if (!lines[2].starts_with(kTrustedCommentPrefix)) return invalid_encoding();
    const auto global = base64_decode_line(lines[3]);
    if (!global || global->size() != 64) return invalid_encoding();

    const unsigned char* bytes = record->data();
    if (bytes[0] != 0x45 || (bytes[1] != 0x64 && bytes[1] != 0x44))
        return std::unexpected(UpdateError::signature(SignatureReason::UnsupportedAlgorithm));

    MinisignSignature signature;
    // The tag survives only as this flag: 0x44 ('D') sets it, 0x64 ('d') leaves it false.
    signature.prehashed = bytes[1] == 0x44;
    std::copy_n(bytes + 2, 8, signature.key_id.begin());
    std::copy_n(bytes + 10, 64, signature.signature.begin());
    std::copy_n(global->begin(), 64, signature.global_signature.begin());
    // Copied, because the lines are views into text that decode() holds only until it returns.
    signature.trusted_comment = std::string(lines[2].substr(kTrustedCommentPrefix.size()));
    return signature;
}

Result<MinisignSignature> MinisignSignature::decode(std::string_view signature_text) {
    const auto text = decode_minisign_text(signature_text);
    if (!text) return std::unexpected(text.error());
    return parse(*text);
}

}  // namespace vantil::update
