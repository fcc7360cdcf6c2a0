#pragma once
// What the platform's TLS saw of a request's handshake with its server, for one that failed.
// OpenSSL tells each message as it passes (Linux); Schannel tells nothing through libcurl
// (Windows), so there a handshake of the system's own is made again, only to look.

#include <memory>

#include "net/curl_handles.hpp"
#include "net/tls_probe.hpp"
#include "net/tls_refusal.hpp"

namespace vantil::net {

class TlsWatch {
  public:
    TlsWatch();
    ~TlsWatch();
    TlsWatch(const TlsWatch&) = delete;
    TlsWatch& operator=(const TlsWatch&) = delete;

    // Before the transfer, on its handle; false when the handle refused.
    [[nodiscard]] bool attach(CURL* handle);
    // After the transfer failed: what was seen of the server's handshake (with an https proxy,
    // of the one inside the tunnel). Where the library told nothing, a new connection on `route`
    // shows it.
    [[nodiscard]] TlsSighting sighting(const ProbeRoute& route);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vantil::net
