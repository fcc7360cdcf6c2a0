/*
 * Interprets the status codes and header values of HTTP responses, and words statuses for
 * messages. The functions keep no state and report a missing or unusable value as an empty
 * optional rather than an error. The status text is built on the phrase lookup, and the encoding
 * check on the case-blind name comparison of the header list.
 */
#include "net/http_status.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <utility>

#include "os/excerpt.hpp"

namespace vantil::net {

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

// The returned view points at a string literal, so it stays valid for the whole run. A code
// outside the table, such as 306, gives none.
std::optional<std::string_view> reason_phrase(long status) {
    static constexpr std::pair<long, std::string_view> kPhrases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {102, "Processing"},
        {103, "Early Hints"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {207, "Multi-Status"},
        {208, "Already Reported"},
        {226, "IM Used"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Content Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {418, "I'm a teapot"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Content"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    const auto it = std::find_if(std::begin(kPhrases), std::end(kPhrases),
                                 [status](const auto& entry) { return entry.first == status; });
    if (it == std::end(kPhrases)) return std::nullopt;
    return it->second;
}

std::string status_with_reason(long status) {
    char code[16];
    // Pads to three digits, so 7 becomes "007"; the size bound cuts the text rather than overrun
    // the buffer.
    std::snprintf(code, sizeof code, "%03ld", status);
    const auto phrase = reason_phrase(status);
    return std::string(code) + " " + std::string(phrase ? *phrase : "<unknown status code>");
}

// Nothing is trimmed and the whole value must be digits after the optional sign: "+42" gives 42,
// while "42 ", "4,2" and "++42" give none.
std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (!(byte == '\t' || (byte >= 0x20 && byte < 0x7F))) return std::nullopt;
    }
    if (value.starts_with('+')) value.remove_prefix(1);
    // Catches both an empty value and a lone "+", which would otherwise come out as a length of 0.
    if (value.empty()) return std::nullopt;
    std::uint64_t total = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since unsigned arithmetic would wrap silently to a small
        // length. The largest value, 18446744073709551615, still passes: at its last digit, total
        // is 1844674407370955161 and (max - 5) / 10 is the same number. With a last digit of 6 the
        // bound drops to 1844674407370955160 and the value is refused.
        if (total > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        total = total * 10 + digit;
    }
    return total;
}

std::optional<std::string> unasked_content_encoding(const HeaderList& headers) {
    for (const auto& h : headers) {
        // An "identity" header does not end the search, so a later Content-Encoding with another
        // value is still reported. The value is compared whole: a list such as "identity, gzip"
        // counts as an encoding, and so does an empty value.
        if (header_name_equals(h.name, "Content-Encoding") && !header_name_equals(h.value, "identity"))
            return os::excerpt(h.value, 64);
    }
    return std::nullopt;
}

}  // namespace vantil::net
