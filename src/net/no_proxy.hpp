#pragma once
// The environment's NO_PROXY list, read as libcurl reads it, so that the client can tell which
// requests it exempted from the environment's proxy.

#include <optional>
#include <string_view>

namespace vantil::net {

// Whether the list exempts this host (as a URL parser stores it, IPv6 literals in brackets):
// "*" alone exempts every host; entries are separated by commas or blanks; a name matches itself
// and its subdomains (a leading or trailing dot of an entry does not count); an IPv4 address
// matches an entry of the same address or an "ADDRESS/BITS" range. None when the list has an
// entry this reading does not know how to apply to the host (an IPv6 range).
[[nodiscard]] std::optional<bool> no_proxy_exempts(std::string_view list, std::string_view host);

}  // namespace vantil::net
