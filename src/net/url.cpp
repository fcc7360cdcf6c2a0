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

std::expected<ParsedUrl, std::string> read_once(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::unexpected(std::string("URL contains a NUL byte"));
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
    if (const auto authority = full->find("://"); authority != std::string::npos) {
        const auto path_start = full->find('/', authority + 3);
        if (path_start != std::string::npos) {
            const auto path_end = std::min(full->find_first_of("?#", path_start), full->size());
            *full = full->substr(0, path_start) +
                    escape_braces(std::string_view(*full).substr(path_start, path_end - path_start)) +
                    full->substr(path_end);
        }
    }
    auto scheme = get_part(url.get(), CURLUPART_SCHEME);
    if (!scheme) return std::unexpected(scheme.error());
    // A URL without a host (file:///x) has none to report.
    auto host = get_part(url.get(), CURLUPART_HOST);
    return ParsedUrl{std::move(*full), std::move(*scheme), host ? std::move(*host) : std::string()};
}

}  // namespace

std::expected<ParsedUrl, std::string> parse_absolute_url(std::string_view text) {
    if (!starts_with_scheme(text)) return std::unexpected(std::string("relative URL without a base"));
    if (text.size() > kMaxUrlLength)
        return std::unexpected("URL too long: " + std::to_string(text.size()) + " bytes (the limit is " +
                               std::to_string(kMaxUrlLength) + ")");
    auto first = read_once(text);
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

std::string origin_of(std::string_view url) {
    CurlUrl parsed(curl_url());
    const std::string input(url);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, input.c_str(), 0) != CURLUE_OK) return {};
    std::string origin;
    for (const auto part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* raw = nullptr;
        const CURLUcode rc = curl_url_get(parsed.get(), part, &raw, CURLU_DEFAULT_PORT);
        CurlText owned(raw);
        if (rc != CURLUE_OK) return {};
        origin += owned.get();
        origin += '\n';
    }
    return origin;
}

std::string redact_url(std::string_view text) {
    const auto credentials = url_credentials(text);
    if (!credentials) return std::string(text);
    const auto start = static_cast<std::size_t>(credentials->data() - text.data());
    return std::string(text.substr(0, start)) + "***" + std::string(text.substr(start + credentials->size()));
}

}  // namespace vantil::net
