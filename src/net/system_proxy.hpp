#pragma once
// The proxy of the user's own system settings, for requests that name no proxy. Windows keeps it
// in the user's Internet settings (a server list and a bypass list), which libcurl does not read;
// elsewhere the environment's proxy variables are the system's settings and libcurl reads those.

#include <optional>
#include <string>
#include <string_view>

namespace vantil::net {

// The manual proxy settings as the system stores them.
struct SystemProxySettings {
    // "host:port", or per scheme "http=host:port;https=host:port;socks=host:port".
    std::string servers;
    // Entries separated by ";" (or white space): host names with "*" wildcards, and "<local>" for
    // every host name without a dot.
    std::string bypass;
};

// The user's settings when a manual proxy is switched on; none otherwise (and off Windows).
[[nodiscard]] std::optional<SystemProxySettings> read_system_proxy_settings();

// The proxy URL ("http://host:port", "socks4://host:port") for a request of this scheme to this
// host, or none when the request goes direct (no server for the scheme, or the host is bypassed).
[[nodiscard]] std::optional<std::string> pick_system_proxy(const SystemProxySettings& settings, std::string_view scheme,
                                                           std::string_view host);

}  // namespace vantil::net
