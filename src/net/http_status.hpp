#pragma once
// Standard reason phrases of HTTP status codes (RFC 9110 and the IANA registry).

#include <optional>
#include <string_view>

namespace vantil::net {

[[nodiscard]] std::optional<std::string_view> reason_phrase(long status);

}  // namespace vantil::net
