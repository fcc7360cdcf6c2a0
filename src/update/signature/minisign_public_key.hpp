#pragma once
// A minisign public key: the 42-byte record on the second line of the key text.
#include <array>
#include <cstddef>
#include <string_view>

#include "update/update_error.hpp"

namespace vantil::update {

struct MinisignPublicKey {
    static constexpr std::size_t kRecordSize = 42;

    std::array<unsigned char, 2> algorithm{};  // "Ed" or "ED"; either verifies both signature forms
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> key{};  // Ed25519 public key

    // From the decoded key text. The comment on line 1 must exist but is never read.
    static Result<MinisignPublicKey> parse(std::string_view decoded_text);
    // From the Base64 key text as configured.
    static Result<MinisignPublicKey> decode(std::string_view key_text);
};

}  // namespace vantil::update
