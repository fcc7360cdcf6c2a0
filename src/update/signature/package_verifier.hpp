#pragma once
// Accepts package bytes only when a minisign signature by a trusted key covers them and names
// the offered version. The checks run in a fixed order and the first failure decides: keys,
// signature text, algorithm, key id, signature, global signature, version.
#include <optional>
#include <span>
#include <string_view>

#include "update/signature/blake2b.hpp"
#include "update/update_error.hpp"

namespace vantil::update {

struct PackageVerifier {
    // offered_version empty: the version binding is skipped unless require_signed_version is set
    // (then a comment without a version field gives SignedVersionMissing). The program always passes it.
    // package_digest: the BLAKE2b-512 of exactly these bytes when the caller has already computed it;
    // a pre-hashed signature is then checked against it instead of hashing the package again.
    static Result<void> verify(std::span<const unsigned char> package, std::string_view signature_text,
                               std::string_view public_key_text, std::optional<std::string_view> offered_version,
                               bool require_signed_version,
                               const std::optional<Blake2b512Digest>& package_digest = std::nullopt);

    // Several trusted keys (split_trusted_keys gives them from the configured value). Every key is
    // decoded first, in order, so one malformed key refuses every package as a malformed single
    // key does. The signature's key id then picks the key, the first listed with that id; a key
    // id that names none is UnexpectedKeyId, and only the picked key's signatures are checked,
    // never another's. One key behaves exactly as the form above.
    static Result<void> verify(std::span<const unsigned char> package, std::string_view signature_text,
                               std::span<const std::string_view> public_key_texts,
                               std::optional<std::string_view> offered_version, bool require_signed_version,
                               const std::optional<Blake2b512Digest>& package_digest = std::nullopt);
};

}  // namespace vantil::update
