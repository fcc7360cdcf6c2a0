#include "net/system_proxy.hpp"

#include <vector>

#include "net/header_list.hpp"

namespace vantil::net {
namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto end = std::min(text.find_first_of(separators), text.size());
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

bool bypassed(std::string_view bypass, std::string_view host) {
    for (auto entry : split(bypass, "; \t\r\n")) {
        if (entry == "<local>") {
            if (host.find('.') == std::string_view::npos && !host.starts_with('[')) return true;
            continue;
        }
        if (const auto scheme_end = entry.find("://"); scheme_end != std::string_view::npos)
            entry.remove_prefix(scheme_end + 3);
        // A port in the entry ("host:8080") is not compared; an IPv6 literal keeps its colons.
        if (const auto colon = entry.rfind(':');
            colon != std::string_view::npos && !entry.starts_with('[') && entry.find(':') == colon)
            entry = entry.substr(0, colon);
        if (!entry.empty() && glob_match(entry, host)) return true;
    }
    return false;
}

std::string as_proxy_url(std::string_view server, std::string_view default_scheme) {
    if (server.find("://") != std::string_view::npos) return std::string(server);
    return std::string(default_scheme) + "://" + std::string(server);
}

}  // namespace

std::optional<std::string> pick_system_proxy(const SystemProxySettings& settings, std::string_view scheme,
                                             std::string_view host) {
    if (bypassed(settings.bypass, host)) return std::nullopt;
    const auto entries = split(settings.servers, "; \t\r\n");
    if (entries.size() == 1 && entries.front().find('=') == std::string_view::npos)
        return as_proxy_url(entries.front(), "http");
    std::optional<std::string> socks;
    for (const auto entry : entries) {
        const auto equals = entry.find('=');
        if (equals == std::string_view::npos || equals + 1 == entry.size()) continue;
        const auto name = entry.substr(0, equals);
        const auto server = entry.substr(equals + 1);
        if (header_name_equals(name, scheme)) return as_proxy_url(server, "http");
        // The system's "socks" entry is a SOCKS version 4 server for every scheme without one.
        if (header_name_equals(name, "socks") && !socks) socks = as_proxy_url(server, "socks4");
    }
    return socks;
}

}  // namespace vantil::net
