#include "net/system_proxy.hpp"

#include <charconv>
#include <vector>

#include "net/header_list.hpp"
#include "net/url.hpp"

// The rules are those the system's own HTTP clients apply to the Internet settings' two strings.
//
// Server list: entries separated by ";" or white space, each "[scheme=][scheme://]host[:port]".
// "scheme=" names the requests the entry serves; an entry without it serves every scheme that
// has no entry of its own; "socks=" names a SOCKS (version 4) server, the fallback for schemes
// left without any other. A "scheme://" before the host names the protocol being proxied, not
// how the proxy is spoken to: it is always plain HTTP (CONNECT for https). A server without a
// port listens on 80 (1080 for SOCKS). The first usable entry of a kind counts.
//
// Bypass list: entries separated by ";" or white space, each "[scheme://]name[:port]", "*"
// standing for any run of characters; a scheme or port in an entry narrows it to requests of that
// scheme or port. "<local>" bypasses every host name without a dot. The loopback names
// ("localhost", "loopback", "127.0.0.1", "[::1]") are always bypassed, since a proxy elsewhere
// cannot reach them, unless the list holds "<-loopback>". Everything compares without regard to
// ASCII case.

namespace vantil::net {
namespace {

constexpr std::string_view kSeparators = "; \t\r\n";
constexpr std::uint16_t kHttpProxyPort = 80;
constexpr std::uint16_t kSocksProxyPort = 1080;

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto end = std::min(text.find_first_of(kSeparators), text.size());
        if (end > 0) out.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

// "*" stands for any run of characters; everything else compares without regard to ASCII case.
bool glob_match(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && lower(pattern[p]) == lower(text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Removes a leading "scheme://" and returns the scheme, empty when there is none.
std::string_view take_scheme_prefix(std::string_view& text) {
    const auto end = text.find("://");
    if (end == std::string_view::npos) return {};
    const auto scheme = text.substr(0, end);
    text.remove_prefix(end + 3);
    return scheme;
}

// A decimal port 1 to 65535.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// "host", "host:port", "[v6]" or "[v6]:port": the host and the port text (empty for none).
// None when a port separator cannot be told apart from the host.
struct HostPort {
    std::string_view host;
    std::string_view port;
    bool has_port = false;
};
std::optional<HostPort> split_host_port(std::string_view text) {
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const auto rest = text.substr(close + 1);
        if (rest.empty()) return HostPort{text, {}, false};
        if (rest.front() != ':') return std::nullopt;
        return HostPort{text.substr(0, close + 1), rest.substr(1), true};
    }
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return HostPort{text, {}, false};
    // More than one colon: an IPv6 literal written without brackets, and no port.
    if (text.find(':', colon + 1) != std::string_view::npos) return HostPort{text, {}, false};
    return HostPort{text.substr(0, colon), text.substr(colon + 1), true};
}

bool is_loopback(std::string_view host) {
    for (const std::string_view name : {"localhost", "loopback", "127.0.0.1", "[::1]", "::1"})
        if (header_name_equals(host, name)) return true;
    return false;
}

// One bypass entry against the request.
bool entry_matches(std::string_view entry, std::string_view scheme, std::string_view host, std::uint16_t port) {
    const auto entry_scheme = take_scheme_prefix(entry);
    if (!entry_scheme.empty() && !header_name_equals(entry_scheme, scheme)) return false;
    const auto parts = split_host_port(entry);
    if (!parts || parts->host.empty()) return false;
    if (parts->has_port && parts->port != "*") {
        const auto wanted = parse_port(parts->port);
        if (!wanted || *wanted != port) return false;
    }
    return glob_match(parts->host, host);
}

bool bypassed(std::string_view bypass, std::string_view scheme, std::string_view host, std::uint16_t port) {
    bool loopback_implicit = true;
    bool matched = false;
    for (const auto entry : split(bypass)) {
        if (header_name_equals(entry, "<-loopback>")) {
            loopback_implicit = false;
        } else if (header_name_equals(entry, "<local>")) {
            if (host.find('.') == std::string_view::npos && !host.starts_with('[') &&
                host.find(':') == std::string_view::npos)
                matched = true;
        } else if (entry_matches(entry, scheme, host, port)) {
            matched = true;
        }
    }
    return matched || (loopback_implicit && is_loopback(host));
}

// "[scheme://]host[:port]" as the URL of a proxy of this kind, or none when it names no usable
// server. The scheme before the host is dropped (see above); one trailing "/" is allowed.
std::optional<std::string> proxy_url(std::string_view server, bool socks) {
    take_scheme_prefix(server);
    if (server.ends_with('/')) server.remove_suffix(1);
    const auto parts = split_host_port(server);
    if (!parts || parts->host.empty()) return std::nullopt;
    // Anything that would turn the host into credentials, a path or a second URL makes it unusable.
    const bool literal = parts->host.starts_with('[');
    const auto inner = literal ? parts->host.substr(1, parts->host.size() - 2) : parts->host;
    for (const char c : inner) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool hex = digit || (lower(c) >= 'a' && lower(c) <= 'f');
        if (literal ? !(hex || c == ':' || c == '.') : !(digit || letter || c == '-' || c == '.' || c == '_'))
            return std::nullopt;
    }
    std::uint16_t port = socks ? kSocksProxyPort : kHttpProxyPort;
    if (parts->has_port && !parts->port.empty()) {
        const auto given = parse_port(parts->port);
        if (!given) return std::nullopt;
        port = *given;
    }
    const std::string url =
        std::string(socks ? "socks4://" : "http://") + lowered(parts->host) + ":" + std::to_string(port);
    const auto parsed = parse_absolute_url(url);
    if (!parsed || parsed->host.empty()) return std::nullopt;
    // The parser's text ends in "/"; a proxy is named without a path.
    std::string out = parsed->text;
    if (out.ends_with('/')) out.pop_back();
    return out;
}

}  // namespace

std::optional<std::string> pick_system_proxy(const SystemProxySettings& settings, std::string_view scheme,
                                             std::string_view host, std::uint16_t port) {
    if (bypassed(settings.bypass, scheme, host, port)) return std::nullopt;
    std::optional<std::string> own, shared, socks;
    for (const auto entry : split(settings.servers)) {
        const auto equals = entry.find('=');
        if (equals == std::string_view::npos) {
            if (!shared) shared = proxy_url(entry, false);
            continue;
        }
        const auto name = entry.substr(0, equals);
        const auto server = entry.substr(equals + 1);
        if (header_name_equals(name, "socks")) {
            if (!socks) socks = proxy_url(server, true);
        } else if (header_name_equals(name, scheme)) {
            if (!own) own = proxy_url(server, false);
        }
    }
    if (own) return own;
    if (shared) return shared;
    return socks;
}

std::optional<std::string> first_proxy_in_list(std::string_view list) {
    const auto entries = split(list);
    if (entries.empty()) return std::nullopt;
    auto server = entries.front();
    const auto equals = server.find('=');
    if (equals == std::string_view::npos) return proxy_url(server, false);
    return proxy_url(server.substr(equals + 1), header_name_equals(server.substr(0, equals), "socks"));
}

}  // namespace vantil::net
