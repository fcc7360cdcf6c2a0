/*
 * Builds the signature text from a digest the caller has already computed, so the package itself
 * is not read here. The two Ed25519 signatures use the same secret key and must be made in this
 * order, because the second covers the bytes of the first.
 */
#include "minisign_signer.hpp"

#include <sodium.h>

#include <vector>

#include "update/signature/base64.hpp"
#include "update/signature/minisign_signature.hpp"
#include "update/signature/sodium_runtime.hpp"

namespace vantil::tool {

std::string prehashed_signature_text(const MinisignKeyPair& keys, const update::Blake2b512Digest& digest,
                                     std::string_view trusted_comment, std::string_view untrusted_comment) {
    (void)update::sodium_ready();
    // These two bytes mark the pre-hashed form and go ahead of the key id and the signature.
    std::vector<unsigned char> record = {'E', 'D'};
    record.insert(record.end(), keys.key_id.begin(), keys.key_id.end());
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, digest.data(), digest.size(), keys.secret_key.data());
    record.insert(record.end(), signature, signature + sizeof signature);

    // Only the bare signature goes in, without the two letters and key id, and the comment joins
    // without its prefix.
    std::vector<unsigned char> global_message(signature, signature + sizeof signature);
    global_message.insert(global_message.end(), trusted_comment.begin(), trusted_comment.end());
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, global_message.data(), global_message.size(), keys.secret_key.data());

    std::string text = "untrusted comment: ";
    text += untrusted_comment;
    text += "\n" + update::base64_encode(record) + "\n";
    text += update::MinisignSignature::kTrustedCommentPrefix;
    text += trusted_comment;
    text += "\n" + update::base64_encode(std::span<const unsigned char>(global, sizeof global)) + "\n";
    return text;
}

}  // namespace vantil::tool
