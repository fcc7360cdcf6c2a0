#pragma once
// The proxy of the user's own system settings, for requests that name no proxy. Windows keeps it
// in the user's Internet settings (a configuration script, or a server list and a bypass list),
// which libcurl does not read;
// elsewhere the environment's proxy variables are the system's settings and libcurl reads those.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantil::net {

// The proxy settings as the system stores them.
struct SystemProxySettings {
    // "host:port", or per scheme "http=host:port;https=host:port;socks=host:port", or both.
    std::string servers;
    // Entries separated by ";" (or white space): host names with "*" wildcards, "<local>" for
    // every host name without a dot, "<-loopback>" to stop bypassing the loopback names.
    std::string bypass;
    // Automatic configuration: a script's URL, or finding one on the network (WPAD).
    std::string auto_config_url{};
    bool auto_detect = false;
};

// The user's settings when a manual proxy or automatic configuration is switched on; none
// otherwise (and off Windows).
[[nodiscard]] std::optional<SystemProxySettings> read_system_proxy_settings();

// What automatic configuration decides for one URL: nothing (not configured, or the script could
// not be found or run; the manual settings then apply), direct, or a proxy URL.
struct AutoProxy {
    bool decided = false;
    std::optional<std::string> proxy{};
    // Why configured automatic configuration decided nothing, for the maker's diagnostics, e.g.
    // "the configuration script `URL` could not be fetched or run (WinHTTP error 12167)".
    std::string failure{};
};
[[nodiscard]] AutoProxy auto_proxy_for(const SystemProxySettings& settings, const std::string& url);

// The proxy URL ("http://host:port", "socks4://host:port") for a request of this scheme to this
// host and port, or none when the request goes direct (no usable server for the scheme, or the
// host is bypassed). The rules are in system_proxy.cpp.
[[nodiscard]] std::optional<std::string> pick_system_proxy(const SystemProxySettings& settings, std::string_view scheme,
                                                           std::string_view host, std::uint16_t port);

// The proxy URL of the first server of a list in the server list's form (as a configuration
// script's answer comes), or none when it names no usable server.
[[nodiscard]] std::optional<std::string> first_proxy_in_list(std::string_view list);

}  // namespace vantil::net
