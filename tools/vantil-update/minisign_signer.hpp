#pragma once
// Makes minisign signature files in the pre-hashed form the program checks: the Ed25519
// signature covers the BLAKE2b-512 digest of the package, and the global signature covers that
// signature followed by the trusted comment.
#include <string>
#include <string_view>

#include "minisign_keys.hpp"
#include "update/signature/blake2b.hpp"

namespace vantil::tool {

// The whole .minisig text. Neither comment may hold a line break.
[[nodiscard]] std::string prehashed_signature_text(const MinisignKeyPair& keys, const update::Blake2b512Digest& digest,
                                                   std::string_view trusted_comment,
                                                   std::string_view untrusted_comment);

}  // namespace vantil::tool
