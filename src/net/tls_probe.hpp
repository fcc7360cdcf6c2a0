#pragma once
// A bare connection to the server of a refused request, over the same proxy and tunnel, on
// which the client speaks TLS itself to see why the server refused: libcurl's connect-only
// mode makes it, so every kind of proxy the request took is taken again.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "net/curl_handles.hpp"
#include "net/tls_refusal.hpp"

namespace vantil::net {

// How to reach the server: its host (as a URL parser stores it) and port, and what sets the
// request's proxy on a handle (false when a setting is refused).
struct ProbeRoute {
    std::string host;
    std::uint16_t port = 0;
    std::function<bool(CURL*)> set_proxy;
};

class ProbeConnection {
  public:
    // None when the server (or the proxy's tunnel) cannot be reached. Each connection has a few
    // seconds for all it does: it only looks.
    static std::unique_ptr<ProbeConnection> open(const ProbeRoute& route);

    [[nodiscard]] bool send(std::span<const unsigned char> bytes);
    // What came next: empty once the server closed, at an error or at the time limit.
    [[nodiscard]] std::vector<unsigned char> receive();

  private:
    explicit ProbeConnection(CurlEasy handle);
    bool wait(bool for_reading);
    CurlEasy handle_;
    std::chrono::steady_clock::time_point deadline_;
};

// Asks the server, one connection per version, whether it speaks each of `versions`; a version
// no answer told about is in neither list.
[[nodiscard]] ServerVersions ask_versions(const ProbeRoute& route, const std::vector<std::uint16_t>& versions);

}  // namespace vantil::net
