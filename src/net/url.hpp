#pragma once
// Absolute URLs, parsed and normalised by libcurl's URL API.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vantil::net {

// Far beyond what servers take in a request line (a few KiB to 64 KiB) and any signed download
// link, so that only a hostile text is refused; longer ones would never make a usable request.
inline constexpr std::size_t kMaxUrlLength = 16 * 1024;

struct ParsedUrl {
    std::string text;    // normalised text form; braces in the path are stored as %7B and %7D
    std::string scheme;  // lower case
    std::string host;    // as the parser stores it (IPv6 literals in brackets); empty for none
};

// A failure carries the parser's message, e.g. "relative URL without a base". The text form of
// an accepted URL parses again to itself: a URL whose text would mean something else when read
// again (a host spelt with escapes that decode to digits or control bytes) is refused here.
[[nodiscard]] std::expected<ParsedUrl, std::string> parse_absolute_url(std::string_view text);

// The part of a URL text that libcurl reads a user name, password and login options from, in
// every form it accepts (as a request or a proxy URL): "scheme://", "scheme:/" and a text that
// it reads without a scheme ("u:p@host", "http:u:p@host", "http:\\u:p@host"). Empty when the
// text has no "@" before its path; the part may be empty itself ("http://@host").
[[nodiscard]] std::optional<std::string_view> url_credentials(std::string_view text);

// Scheme, host and port (the scheme's own when none is given), as libcurl compares them before
// it sends credentials on; the same text for two URLs of one origin, empty for an unreadable URL.
[[nodiscard]] std::string origin_of(std::string_view url);

// The URL text with its credentials (if any, see above) replaced by "***", for messages.
[[nodiscard]] std::string redact_url(std::string_view text);

}  // namespace vantil::net
