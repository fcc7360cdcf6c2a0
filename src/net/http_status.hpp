#pragma once
// Small HTTP helpers shared by the feed client and the package download: the success range,
// the standard reason phrases (RFC 9110 and the IANA registry) and the Content-Length rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/header_list.hpp"

namespace vantil::net {

// 200 to 299.
[[nodiscard]] bool is_success(long status);

[[nodiscard]] std::optional<std::string_view> reason_phrase(long status);

// "404 Not Found"; "<unknown status code>" in place of the phrase for a code without one.
[[nodiscard]] std::string status_with_reason(long status);

// The announced total: visible ASCII (TAB allowed), an unsigned 64-bit decimal with at most one
// leading "+"; anything else gives none.
[[nodiscard]] std::optional<std::uint64_t> parse_content_length(std::string_view value);

// The content encoding of a response to a request that asked for none (no Accept-Encoding), cut
// for a message; none without a Content-Encoding header or for "identity". Such a body is not
// the bytes that were published: it would only fail later as JSON or as a signature.
[[nodiscard]] std::optional<std::string> unasked_content_encoding(const HeaderList& headers);

}  // namespace vantil::net
