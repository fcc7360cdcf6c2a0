#pragma once
// The outer layer shared by minisign key and signature texts: Base64 around a UTF-8 text of
// lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "update/update_error.hpp"

namespace vantil::update {

// Decodes a configured or received Base64 text into the minisign text it wraps. Base64 errors
// carry the decoder's message; bytes that are not UTF-8 give SignatureText quoting `text`.
Result<std::string> decode_minisign_text(std::string_view text);

// The first `max_lines` lines of a decoded text. A line feed ends a line, a carriage return
// right before it is not part of the line, and a final line feed starts no further line.
std::vector<std::string_view> minisign_lines(std::string_view text, std::size_t max_lines);

}  // namespace vantil::update
