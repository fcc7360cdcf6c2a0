#pragma once
// The few TLS handshake bytes the client reads itself to tell why a server refused a handshake:
// which versions a ClientHello offers, which one a ServerHello picked, a server's alert and
// certificate request while they are still in the clear, and a ClientHello that offers a single
// version, to ask a server whether it speaks it. Nothing here takes part in a real handshake.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantil::net {

inline constexpr std::uint16_t kTls10 = 0x0301;
inline constexpr std::uint16_t kTls11 = 0x0302;
inline constexpr std::uint16_t kTls12 = 0x0303;
inline constexpr std::uint16_t kTls13 = 0x0304;
inline constexpr std::array<std::uint16_t, 4> kTlsVersions = {kTls10, kTls11, kTls12, kTls13};

// Handshake message types and alert descriptions (RFC 8446).
inline constexpr unsigned char kClientHello = 1;
inline constexpr unsigned char kServerHello = 2;
inline constexpr unsigned char kCertificateRequest = 13;
inline constexpr unsigned char kAlertProtocolVersion = 70;

// "TLS 1.2"; "version 0xNNNN" for any other number.
[[nodiscard]] std::string tls_version_name(std::uint16_t version);

// What a ClientHello offers, lowest first. Without a supported_versions extension a ClientHello
// names only its highest version: the lowest it would accept is then not in the message.
struct TlsOffer {
    std::vector<std::uint16_t> versions;
    bool lowest_known = true;
};

// `message`: one whole handshake message, its 4-byte header included. None when it is not one of
// that type or cannot be read.
[[nodiscard]] std::optional<TlsOffer> client_hello_offer(std::span<const unsigned char> message);
[[nodiscard]] std::optional<std::uint16_t> server_hello_version(std::span<const unsigned char> message);

// The records a server sends in the clear, read as they arrive: its handshake messages whole, and
// its first alert. It stops at the first record it cannot read in the clear (from TLS 1.3's
// encrypted part on, or after a ChangeCipherSpec).
class TlsRecordReader {
  public:
    void feed(std::span<const unsigned char> bytes);

    [[nodiscard]] const std::vector<std::vector<unsigned char>>& messages() const { return messages_; }
    [[nodiscard]] std::optional<unsigned char> alert() const { return alert_; }
    // Nothing more can be read in the clear.
    [[nodiscard]] bool done() const { return done_; }

  private:
    std::vector<unsigned char> pending_;    // bytes of a record not yet whole
    std::vector<unsigned char> handshake_;  // handshake bytes of a message not yet whole
    std::vector<std::vector<unsigned char>> messages_;
    std::optional<unsigned char> alert_;
    bool done_ = false;
};

// A whole record holding a ClientHello that offers exactly `version` (and ciphers and groups any
// current server of that version takes), with the host as its server name unless it is an
// address. `random` fills the hello's random and, for TLS 1.3, its X25519 key share.
[[nodiscard]] std::vector<unsigned char> probe_client_hello(std::uint16_t version, std::string_view host,
                                                            std::span<const unsigned char, 64> random);

// What a server's answer to such a ClientHello says about `version`: true when its ServerHello
// picks it, false when it picks another or refuses with a protocol_version alert, none while the
// answer says neither (yet).
[[nodiscard]] std::optional<bool> speaks_version(const TlsRecordReader& answer, std::uint16_t version);

}  // namespace vantil::net
