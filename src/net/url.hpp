#pragma once
// Absolute URLs, parsed and normalised by libcurl's URL API.

#include <cstddef>
#include <cstdint>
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
    std::string port;    // as given, without leading zeros; empty when the text names none
    std::string path;    // as in the text form, without query and fragment
    bool login = false;  // the text carries user information (a name, a password or options)
};

// A failure carries the parser's message, e.g. "relative URL without a base". The text form of
// an accepted URL parses again to itself: a URL whose text would mean something else when read
// again (a host spelt with escapes that decode to digits or control bytes) is refused here.
// A backslash before the query of a web scheme's URL is read as a slash, as web views read it,
// so that a text names the same host here as in the window ("https://a\@b/" is host "a").
[[nodiscard]] std::expected<ParsedUrl, std::string> parse_absolute_url(std::string_view text);

// The one origin rule, as web content compares origins: "scheme://host[:port]" with the scheme
// and the host in lower case (ASCII letters only: an international name stays as the parser
// gives it, punycode or not), the scheme's default port dropped (http and ws 80, https and wss
// 443, ftp 21) and user information never part of it. A trailing dot keeps the host distinct.
// A URL without a host (mailto:, data:, file:///…) has an opaque origin: empty, equal to none.
// A URL of another scheme with a host has one by the same rule, as the web views give to the
// schemes an application registers (the local origin on Linux).
[[nodiscard]] std::string origin_of(const ParsedUrl& url);
// The same for a URL text; empty for a text that does not parse.
[[nodiscard]] std::string origin_of(std::string_view url);

// The port a request to this URL connects to: the given one, else the scheme's default; 0 when
// neither is known.
[[nodiscard]] std::uint16_t port_of(const ParsedUrl& url);

// A reference (a Location value) read against the URL it came from, as libcurl resolves it when
// it follows; empty when it cannot be read.
[[nodiscard]] std::string resolve_reference(std::string_view base, std::string_view reference);

// The part of a URL text that libcurl reads a user name, password and login options from, in
// every form it accepts (as a request or a proxy URL): "scheme://", "scheme:/" and a text that
// it reads without a scheme ("u:p@host", "http:u:p@host", "http:\\u:p@host"). Empty when the
// text has no "@" before its path; the part may be empty itself ("http://@host").
[[nodiscard]] std::optional<std::string_view> url_credentials(std::string_view text);

// The URL text with its credentials (if any, see above) replaced by "***", for messages.
[[nodiscard]] std::string redact_url(std::string_view text);

}  // namespace vantil::net
