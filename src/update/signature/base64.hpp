#pragma once
// Strict standard Base64: the "+" and "/" alphabet, "=" padding required to complete the last
// group, no whitespace, and the unused bits of the last symbol zero. Keys and signatures are
// compared byte for byte, so each value must have exactly one accepted encoding.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantil::update {

// A failure carries the decoder's message, e.g. "Invalid symbol 45, offset 3.".
std::expected<std::vector<unsigned char>, std::string> base64_decode(std::string_view text);

// The same rules for one line inside a decoded key or signature text; the caller turns a
// refusal into its own error, so no message is kept. An empty line gives zero bytes.
std::optional<std::vector<unsigned char>> base64_decode_line(std::string_view line);

// Padded standard Base64, the form the decoder accepts.
std::string base64_encode(std::span<const unsigned char> bytes);

}  // namespace vantil::update
