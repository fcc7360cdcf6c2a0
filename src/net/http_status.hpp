#pragma once
// Small HTTP helpers shared by the feed client and the package download: the success range,
// the standard reason phrases (RFC 9110 and the IANA registry) and the Content-Length rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantil::net {

// 200 to 299.
[[nodiscard]] bool is_success(long status);

[[nodiscard]] std::optional<std::string_view> reason_phrase(long status);

// "404 Not Found"; "<unknown status code>" in place of the phrase for a code without one.
[[nodiscard]] std::string status_with_reason(long status);

// The announced total: visible ASCII (TAB allowed), an unsigned 64-bit decimal with at most one
// leading "+"; anything else gives none.
[[nodiscard]] std::optional<std::uint64_t> parse_content_length(std::string_view value);

}  // namespace vantil::net
