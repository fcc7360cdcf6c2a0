#pragma once
// Why a server refused a TLS handshake, in words a maker can act on, from what this side saw of
// it: libcurl's own texts say "SSL connect error", "getpeername() failed" or
// "SEC_E_INTERNAL_ERROR" whatever the cause.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/tls_wire.hpp"

namespace vantil::net {

// What this side of one handshake with the server saw, from its TLS library or from a handshake
// of its own made to look.
struct TlsSighting {
    std::optional<TlsOffer> offer;                // what this system's TLS offered
    std::optional<std::uint16_t> server_version;  // what the server's ServerHello picked
    bool certificate_requested = false;           // the server asked for a client certificate
    std::optional<unsigned char> alert_received;  // the server's alert that ended the handshake
    std::optional<unsigned char> alert_sent;      // this side's
};

// The handshake failed on the version: a protocol_version alert either way, or a ServerHello
// that picked a version this side did not offer.
[[nodiscard]] bool versions_refused(const TlsSighting& seen);

// The versions this side did not offer: the ones it could ask for and should, to name what the
// server speaks.
[[nodiscard]] std::vector<std::uint16_t> versions_to_ask(const TlsSighting& seen);

// What asking the server version by version found.
struct ServerVersions {
    std::vector<std::uint16_t> spoken;
    std::vector<std::uint16_t> refused;
};

// E.g. "the server speaks only TLS 1.3 and this system's TLS offers at most TLS 1.2".
[[nodiscard]] std::string describe_version_refusal(const TlsSighting& seen, const ServerVersions& asked);

inline constexpr const char* kClientCertificateRefusal =
    "the server asked for a client certificate (the studio has none to give)";

}  // namespace vantil::net
