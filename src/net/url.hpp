#pragma once
// Absolute URLs, parsed and normalised by libcurl's URL API.

#include <expected>
#include <string>
#include <string_view>

namespace vantil::net {

struct ParsedUrl {
    std::string text;    // normalised text form; braces in the path are stored as %7B and %7D
    std::string scheme;  // lower case
};

// A failure carries the parser's message, e.g. "relative URL without a base".
[[nodiscard]] std::expected<ParsedUrl, std::string> parse_absolute_url(std::string_view text);

}  // namespace vantil::net
