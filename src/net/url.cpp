#include "net/url.hpp"

#include <algorithm>

#include "net/curl_handles.hpp"
#include "os/excerpt.hpp"

namespace vantil::net {
namespace {

// RFC 3986: scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) followed by ":".
bool starts_with_scheme(std::string_view text) {
    if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') return true;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return false;
}

std::string escape_braces(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        if (c == '{') {
            out += "%7B";
        } else if (c == '}') {
            out += "%7D";
        } else {
            out += c;
        }
    }
    return out;
}

std::expected<std::string, std::string> get_part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    const CURLUcode rc = curl_url_get(url, part, &raw, 0);
    CurlText owned(raw);
    if (rc != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(rc)));
    return std::string(owned.get());
}

// The schemes web views read with a host and treat a backslash in as a slash.
bool is_web_scheme(std::string_view scheme) {
    for (const std::string_view web : {"ftp", "file", "http", "https", "ws", "wss"}) {
        if (scheme.size() == web.size() &&
            std::equal(scheme.begin(), scheme.end(), web.begin(), [](char a, char b) { return (a | 0x20) == b; }))
            return true;
    }
    return false;
}

// libcurl keeps a backslash in the authority (where it may end a login, "https://a\@b/" being
// host "b" to it) and in the path; a web view reads each one before the query as "/".
std::string with_web_slashes(std::string_view text) {
    std::string out(text);
    if (!is_web_scheme(text.substr(0, text.find(':')))) return out;
    const auto end = std::min(out.find_first_of("?#"), out.size());
    std::replace(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(end), '\\', '/');
    return out;
}

std::expected<ParsedUrl, std::string> read_once(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::unexpected(std::string("URL contains a NUL byte"));
    // Held for this reading only: nothing called under it parses again.
    const auto parser = curl_url_parser_lock();
    CurlUrl url(curl_url());
    if (!url) return std::unexpected(std::string("out of memory"));
    const std::string input(text);
    if (const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME);
        rc != CURLUE_OK)
        return std::unexpected(std::string(curl_url_strerror(rc)));

    auto full = get_part(url.get(), CURLUPART_URL);
    if (!full) return std::unexpected(full.error());
    // The feed's variable replacement looks for both the raw and the escaped form of "{{name}}";
    // the stored text carries the escaped one in the path, as a browser would send it. The text
    // is edited directly because handing the path back to libcurl lower-cases the escapes.
    std::string path;
    if (const auto authority = full->find("://"); authority != std::string::npos) {
        const auto path_start = full->find('/', authority + 3);
        if (path_start != std::string::npos) {
            const auto path_end = std::min(full->find_first_of("?#", path_start), full->size());
            path = escape_braces(std::string_view(*full).substr(path_start, path_end - path_start));
            *full = full->substr(0, path_start) + path + full->substr(path_end);
        }
    }
    auto scheme = get_part(url.get(), CURLUPART_SCHEME);
    if (!scheme) return std::unexpected(scheme.error());
    ParsedUrl parsed;
    parsed.text = std::move(*full);
    parsed.scheme = std::move(*scheme);
    // A URL without a host (file:///x) has none to report, nor a port.
    if (auto host = get_part(url.get(), CURLUPART_HOST)) parsed.host = std::move(*host);
    if (auto port = get_part(url.get(), CURLUPART_PORT)) parsed.port = std::move(*port);
    parsed.path = std::move(path);
    parsed.login = get_part(url.get(), CURLUPART_USER) || get_part(url.get(), CURLUPART_PASSWORD) ||
                   get_part(url.get(), CURLUPART_OPTIONS);
    return parsed;
}

std::string_view default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return "80";
    if (scheme == "https" || scheme == "wss") return "443";
    if (scheme == "ftp") return "21";
    return {};
}

}  // namespace

std::expected<ParsedUrl, std::string> parse_absolute_url(std::string_view text) {
    if (!starts_with_scheme(text)) return std::unexpected(std::string("relative URL without a base"));
    if (text.size() > kMaxUrlLength)
        return std::unexpected("URL too long: " + std::to_string(text.size()) + " bytes (the limit is " +
                               std::to_string(kMaxUrlLength) + ")");
    auto first = read_once(with_web_slashes(text));
    if (!first) return first;
    // The text is what travels on (settings, offers, requests), so it must mean the same when it
    // is read again: libcurl decodes escapes in a host once, and the decoded form may spell an
    // address, a control byte or nothing usable at all.
    const auto again = read_once(first->text);
    if (!again) return std::unexpected(again.error());
    if (again->text != first->text)
        return std::unexpected("URL reads differently when read again: `" + os::excerpt(redact_url(first->text)) +
                               "` reads as `" + os::excerpt(redact_url(again->text)) + "`");
    return first;
}

std::optional<std::string_view> url_credentials(std::string_view text) {
    // libcurl takes a scheme (letters, digits, "+", "-", ".") only when a "/" follows its colon;
    // anything else it reads as a host with the scheme guessed, so the authority starts at the
    // first byte. After the scheme it skips the slashes, however many. Backslashes are no
    // slashes to it: they stay in the authority. The authority ends at "/", "?" or "#", and
    // everything before its last "@" may be a login (libcurl splits at the first one and then
    // refuses the host, which still leaves the text a secret).
    std::size_t start = 0;
    const auto colon = text.find(':');
    if (colon != std::string_view::npos && colon > 0 && colon + 1 < text.size() && text[colon + 1] == '/' &&
        std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
                   c == '.';
        })) {
        start = text.find_first_not_of('/', colon + 1);
        if (start == std::string_view::npos) start = text.size();
    }
    const auto end = std::min(text.find_first_of("/?#", start), text.size());
    const auto at = text.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    return text.substr(start, at);
}

std::string origin_of(const ParsedUrl& url) {
    if (url.host.empty()) return {};
    std::string origin = url.scheme + "://";
    for (const char c : url.host) origin += c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    if (!url.port.empty() && url.port != default_port(url.scheme)) origin += ":" + url.port;
    return origin;
}

std::string origin_of(std::string_view url) {
    const auto parsed = parse_absolute_url(url);
    return parsed ? origin_of(*parsed) : std::string();
}

std::string redact_url(std::string_view text) {
    const auto credentials = url_credentials(text);
    if (!credentials) return std::string(text);
    const auto start = static_cast<std::size_t>(credentials->data() - text.data());
    return std::string(text.substr(0, start)) + "***" + std::string(text.substr(start + credentials->size()));
}

std::uint16_t port_of(const ParsedUrl& url) {
    const std::string_view port = url.port.empty() ? default_port(url.scheme) : std::string_view(url.port);
    unsigned value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9' || (value = value * 10 + static_cast<unsigned>(c - '0')) > 0xFFFF) return 0;
    }
    return static_cast<std::uint16_t>(value);
}

std::string resolve_reference(std::string_view base, std::string_view reference) {
    const auto parser = curl_url_parser_lock();
    CurlUrl url(curl_url());
    if (!url) return {};
    const std::string base_text(base), reference_text(reference);
    if (curl_url_set(url.get(), CURLUPART_URL, base_text.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, reference_text.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) !=
            CURLUE_OK)
        return {};
    return get_part(url.get(), CURLUPART_URL).value_or(std::string());
}

}  // namespace vantil::net
