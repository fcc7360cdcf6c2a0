#pragma once
// A minisign signature file: untrusted comment, the 74-byte signature record, the trusted
// comment and the global signature over signature and trusted comment.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "update/update_error.hpp"

namespace vantil::update {

struct MinisignSignature {
    static constexpr std::size_t kRecordSize = 74;
    static constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

    std::string trusted_comment;  // line 3 without its prefix
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 64> signature{};
    std::array<unsigned char, 64> global_signature{};
    bool prehashed = false;  // "ED": the BLAKE2b-512 digest of the package is signed, not the package

    // From the decoded signature text; lines after the fourth are ignored. Every line is checked
    // before the algorithm tag, so a malformed text is InvalidEncoding whatever its tag.
    static Result<MinisignSignature> parse(std::string_view decoded_text);
    // From the Base64 signature text as received.
    static Result<MinisignSignature> decode(std::string_view signature_text);
};

}  // namespace vantil::update
