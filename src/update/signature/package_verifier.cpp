/*
 * Decides whether package bytes are accepted by chaining the decoders, two Ed25519 checks and the
 * version check. The single-key form wraps its key in an array and calls the list form, which does
 * all the work. The first signature proves the package, the global one proves the trusted comment,
 * and the version in that comment is read after both.
 */
#include "update/signature/package_verifier.hpp"

#include <algorithm>
#include <vector>

#include "update/signature/ed25519.hpp"
#include "update/signature/minisign_public_key.hpp"
#include "update/signature/minisign_signature.hpp"
#include "update/signature/signed_version.hpp"

namespace vantil::update {
namespace {

std::unexpected<UpdateError> signature_error(SignatureReason reason) {
    return std::unexpected(UpdateError::signature(reason));
}

}  // namespace

Result<void> PackageVerifier::verify(std::span<const unsigned char> package, std::string_view signature_text,
                                     std::string_view public_key_text, std::optional<std::string_view> offered_version,
                                     bool require_signed_version,
                                     const std::optional<Blake2b512Digest>& package_digest) {
    const std::string_view keys[] = {public_key_text};
    return verify(package, signature_text, keys, offered_version, require_signed_version, package_digest);
}

Result<void> PackageVerifier::verify(std::span<const unsigned char> package, std::string_view signature_text,
                                     std::span<const std::string_view> public_key_texts,
                                     std::optional<std::string_view> offered_version, bool require_signed_version,
                                     const std::optional<Blake2b512Digest>& package_digest) {
    std::vector<MinisignPublicKey> keys;
    for (const auto text : public_key_texts) {
        auto key = MinisignPublicKey::decode(text);
        if (!key) return std::unexpected(key.error());
        keys.push_back(*key);
    }
    // Without this test an empty list would surface later as UnexpectedKeyId, as if the signature
    // were at fault.
    if (keys.empty()) return signature_error(SignatureReason::InvalidEncoding);
    const auto signature = MinisignSignature::decode(signature_text);
    if (!signature) return std::unexpected(signature.error());

    // Before any cryptography: a signature by a key not trusted is reported as such, cheaply.
    const auto key = std::ranges::find(keys, signature->key_id, &MinisignPublicKey::key_id);
    if (key == keys.end()) return signature_error(SignatureReason::UnexpectedKeyId);

    bool valid = false;
    if (signature->prehashed) {
        // A digest handed in is used as it stands and not compared with `package`. The other
        // branch ignores it.
        const auto digest = package_digest ? *package_digest : blake2b_512(package);
        valid = ed25519_verify(signature->signature, digest, key->key);
    } else {
        valid = ed25519_verify(signature->signature, package, key->key);
    }
    if (!valid) return signature_error(SignatureReason::InvalidSignature);

    // The message is the 64 signature bytes followed by the comment without its prefix, so a
    // 20-byte comment gives 84 bytes. Having the signature in the message ties the comment to it:
    // a comment moved over from another signature fails here.
    std::vector<unsigned char> global_message(signature->signature.begin(), signature->signature.end());
    global_message.insert(global_message.end(), signature->trusted_comment.begin(), signature->trusted_comment.end());
    if (!ed25519_verify(signature->global_signature, global_message, key->key))
        return signature_error(SignatureReason::InvalidSignature);

    // This must stay last, since the comment is proven only by the check just above.
    return check_signed_version(signature->trusted_comment, offered_version, require_signed_version);
}

}  // namespace vantil::update
