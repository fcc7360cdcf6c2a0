/*
 * Reads and writes TLS handshake bytes by hand, in two directions. Incoming bytes go through
 * TlsRecordReader::feed, which strips record headers and joins fragments into whole handshake
 * messages; the hello parsers then walk one such message with a bounds-checked cursor, and
 * speaks_version turns the collected messages and alert into a verdict. Outgoing,
 * probe_client_hello assembles a single ClientHello record from the inside out, since every length
 * prefix precedes the bytes it counts. The parsers can read fields in a row and test for failure
 * once at the end, because a failed cursor stays failed.
 */
#include "net/tls_wire.hpp"

#include <algorithm>

namespace vantil::net {
namespace {

constexpr unsigned char kRecordAlert = 21;
constexpr unsigned char kRecordHandshake = 22;
constexpr std::uint16_t kExtensionServerName = 0;
constexpr std::uint16_t kExtensionSupportedGroups = 10;
constexpr std::uint16_t kExtensionPointFormats = 11;
constexpr std::uint16_t kExtensionSignatureAlgorithms = 13;
constexpr std::uint16_t kExtensionSupportedVersions = 43;
constexpr std::uint16_t kExtensionKeyShare = 51;
constexpr std::uint16_t kExtensionRenegotiationInfo = 0xff01;
constexpr std::uint16_t kGroupX25519 = 0x001d;
// A record holds at most 2^14 bytes of plaintext (a little more on the wire).
constexpr std::size_t kMaxRecord = (1 << 14) + 2048;
constexpr std::size_t kMaxMessage = 1 << 16;  // a server's first flight is far smaller

// Reads big-endian fields front to back; any read past the end fails every later one.
class Cursor {
  public:
    // Keeps a view, not a copy, so the bytes must outlive the cursor and every span it hands out.
    explicit Cursor(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    bool empty() const { return bytes_.empty(); }
    // Returns 0 on failure, which is also a legal value, so callers must consult ok() before
    // trusting a result. Widths up to 4 fit the return type; bytes 03 04 read with width 2 give
    // 0x0304.
    std::uint32_t number(std::size_t width) {
        if (!ok_ || bytes_.size() < width) return fail();
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes_[i];
        bytes_ = bytes_.subspan(width);
        return value;
    }
    std::span<const unsigned char> take(std::size_t count) {
        if (!ok_ || bytes_.size() < count) {
            fail();
            return {};
        }
        const auto taken = bytes_.first(count);
        bytes_ = bytes_.subspan(count);
        return taken;
    }
    // A field preceded by its length in `width` bytes.
    std::span<const unsigned char> vector(std::size_t width) { return take(number(width)); }

  private:
    // Dropping the remaining bytes makes empty() true after a failure, so loops that run until
    // empty also end; ok() tells the two endings apart.
    std::uint32_t fail() {
        ok_ = false;
        bytes_ = {};
        return 0;
    }
    std::span<const unsigned char> bytes_;
    bool ok_ = true;
};

// Takes 32 bits so that a number straight from the cursor can be tested. The four versions are
// consecutive, 0x0301 to 0x0304, so a range check is enough; SSL 3.0 (0x0300) falls outside.
bool is_tls_version(std::uint32_t value) {
    return value >= kTls10 && value <= kTls13;
}

// The body of a hello of this type, after its header, or empty when it is not one.
std::optional<Cursor> hello_body(std::span<const unsigned char> message, unsigned char type) {
    Cursor header(message);
    if (header.number(1) != type) return std::nullopt;
    const auto length = header.number(3);
    // ok() is tested first because a message shorter than 4 bytes would make size() - 4 wrap
    // around. The length must match exactly, so trailing bytes are refused as well as missing
    // ones.
    if (!header.ok() || length != message.size() - 4) return std::nullopt;
    return Cursor(message.subspan(4));
}

// Calls `each(type, data)` for every extension; false when the list cannot be read.
template <typename Each>
bool for_each_extension(Cursor& hello, Each each) {
    // A hello that failed earlier is also empty here, so returning ok() rather than true reports
    // that failure.
    if (hello.empty()) return hello.ok();  // a hello may end without extensions
    Cursor list(hello.vector(2));
    while (list.ok() && !list.empty()) {
        const auto type = static_cast<std::uint16_t>(list.number(2));
        const auto data = list.vector(2);
        // An extension whose data is cut short is never passed on; the loop then ends and the
        // result is false.
        if (list.ok()) each(type, data);
    }
    // Both cursors count: if the list's own length prefix was bad, the list is merely empty and
    // only the hello shows the failure.
    return list.ok() && hello.ok();
}

// Appends the low `width` bytes of the value, highest first; anything above them is dropped, so
// callers must keep lengths within the width.
void put(std::vector<unsigned char>& out, std::uint32_t value, std::size_t width) {
    for (std::size_t i = width; i > 0; --i) out.push_back(static_cast<unsigned char>(value >> (8 * (i - 1))));
}

void put_numbers(std::vector<unsigned char>& out, std::initializer_list<std::uint16_t> values, std::size_t prefix) {
    // The prefix counts bytes, not entries: three groups with a 2-byte prefix start with 00 06.
    put(out, static_cast<std::uint32_t>(values.size() * 2), prefix);
    for (const auto v : values) put(out, v, 2);
}

void put_extension(std::vector<unsigned char>& out, std::uint16_t type, const std::vector<unsigned char>& data) {
    put(out, type, 2);
    put(out, static_cast<std::uint32_t>(data.size()), 2);
    out.insert(out.end(), data.begin(), data.end());
}

// Tells hosts that must not be sent as a server name: bracketed IPv6 literals, and text made only
// of digits and dots such as 10.0.0.1.
bool is_address(std::string_view host) {
    if (host.starts_with('[')) return true;
    return !host.empty() &&
           std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

}  // namespace

std::string tls_version_name(std::uint16_t version) {
    switch (version) {
        case kTls10:
            return "TLS 1.0";
        case kTls11:
            return "TLS 1.1";
        case kTls12:
            return "TLS 1.2";
        case kTls13:
            return "TLS 1.3";
        default:
            break;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "version 0x";
    // Emits four hex digits from the top nibble down, so leading zeros stay: 0x0305 becomes
    // "version 0x0305".
    for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(version >> shift) & 0xF];
    return text;
}

std::optional<TlsOffer> client_hello_offer(std::span<const unsigned char> message) {
    auto hello = hello_body(message, kClientHello);
    if (!hello) return std::nullopt;
    // Kept only as a fallback. This and the skipped fields below are not checked one by one; a
    // hello cut anywhere among them is rejected after the extensions are read.
    const auto legacy = hello->number(2);
    hello->take(32);   // random
    hello->vector(1);  // session id
    hello->vector(2);  // cipher suites
    hello->vector(1);  // compression methods
    std::optional<std::vector<std::uint16_t>> listed;
    bool readable = true;
    const bool read = for_each_extension(*hello, [&](std::uint16_t type, std::span<const unsigned char> data) {
        if (type != kExtensionSupportedVersions) return;
        Cursor versions(data);
        Cursor entries(versions.vector(1));
        // Starts a fresh list, so if the extension is repeated the last one counts.
        listed.emplace();
        while (entries.ok() && !entries.empty()) {
            const auto v = entries.number(2);
            if (entries.ok() && is_tls_version(v)) listed->push_back(static_cast<std::uint16_t>(v));  // not GREASE
        }
        // The callback cannot stop the walk, so a bad extension is remembered here. Bytes after
        // the list, or an odd list length such as 3, make the whole hello unreadable.
        readable = readable && versions.ok() && versions.empty() && entries.ok();
    });
    if (!read || !readable || !hello->ok()) return std::nullopt;
    TlsOffer offer;
    if (listed && !listed->empty()) {
        offer.versions = std::move(*listed);
        // Sorting gives the lowest-first order of TlsOffer and puts duplicates side by side, which
        // unique needs: 0304, 0303, 0304 becomes 0303, 0304.
        std::sort(offer.versions.begin(), offer.versions.end());
        offer.versions.erase(std::unique(offer.versions.begin(), offer.versions.end()), offer.versions.end());
        return offer;
    }
    // With no recognised version listed, the legacy field acts as an upper bound: 0x0303 yields
    // TLS 1.0, 1.1 and 1.2, with the true lowest unknown.
    if (!is_tls_version(legacy)) return std::nullopt;
    offer.lowest_known = false;
    for (const auto v : kTlsVersions)
        if (v <= legacy) offer.versions.push_back(v);
    return offer;
}

std::optional<std::uint16_t> server_hello_version(std::span<const unsigned char> message) {
    auto hello = hello_body(message, kServerHello);
    if (!hello) return std::nullopt;
    const auto legacy = hello->number(2);
    hello->take(32);   // random
    hello->vector(1);  // session id
    hello->number(2);  // cipher suite
    hello->number(1);  // compression method
    std::optional<std::uint32_t> selected;
    const bool read = for_each_extension(*hello, [&](std::uint16_t type, std::span<const unsigned char> data) {
        if (type != kExtensionSupportedVersions) return;
        Cursor version(data);
        const auto v = version.number(2);
        if (version.ok()) selected = v;
    });
    if (!read || !hello->ok()) return std::nullopt;
    // A TLS 1.3 server puts 0x0303 in the legacy field and 0x0304 in the extension, so the
    // extension wins when present. The value is not limited to known versions.
    return static_cast<std::uint16_t>(selected.value_or(legacy));
}

// May be called with pieces of any size: incomplete records and messages wait for the next call.
// Once done, further bytes are ignored, while messages and the alert already collected remain.
void TlsRecordReader::feed(std::span<const unsigned char> bytes) {
    if (done_) return;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::size_t used = 0;
    // A record header is 5 bytes: type, two version bytes, two length bytes. `used` counts
    // consumed bytes, and pending_ is trimmed only after the loop because `header` and `body`
    // point into it.
    while (!done_ && pending_.size() - used >= 5) {
        const unsigned char* header = pending_.data() + used;
        const std::size_t length = (std::size_t{header[3]} << 8) | header[4];
        // Every version from SSL 3.0 on has major byte 3, so a plain-text reply starting "HTTP/"
        // fails here on its second byte. The length cap is 16384 + 2048 = 18432.
        if (header[1] != 3 || length > kMaxRecord) {
            done_ = true;  // not a TLS record
            break;
        }
        if (pending_.size() - used < 5 + length) break;
        const std::span<const unsigned char> body(header + 5, length);
        used += 5 + length;
        // An alert is taken only between messages; one arriving while a handshake message is
        // incomplete ends reading through the last branch, unrecorded. The second body byte is the
        // description, the first the level.
        if (header[0] == kRecordAlert && handshake_.empty()) {
            if (body.size() == 2) alert_ = body[1];
            done_ = true;
        } else if (header[0] == kRecordHandshake) {
            handshake_.insert(handshake_.end(), body.begin(), body.end());
            // Message and record boundaries are independent: one record may carry several
            // messages, and one message may span records. Each is stored with its 4-byte header,
            // which the hello parsers expect.
            while (handshake_.size() >= 4) {
                const std::size_t size =
                    (std::size_t{handshake_[1]} << 16) | (std::size_t{handshake_[2]} << 8) | handshake_[3];
                if (size > kMaxMessage) {
                    done_ = true;
                    break;
                }
                if (handshake_.size() < 4 + size) break;
                messages_.emplace_back(handshake_.begin(), handshake_.begin() + static_cast<std::ptrdiff_t>(4 + size));
                handshake_.erase(handshake_.begin(), handshake_.begin() + static_cast<std::ptrdiff_t>(4 + size));
            }
        } else {
            // A ChangeCipherSpec, or data already encrypted: the rest is not in the clear.
            done_ = true;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

std::vector<unsigned char> probe_client_hello(std::uint16_t version, std::string_view host,
                                              std::span<const unsigned char, 64> random) {
    const bool modern = version >= kTls13;
    std::vector<unsigned char> extensions;
    if (!host.empty() && !is_address(host)) {
        std::vector<unsigned char> name;
        // The list entry is a type byte and a 2-byte length before the name, hence 3 more: an
        // 11-byte host gives a list length of 14.
        put(name, static_cast<std::uint32_t>(host.size() + 3), 2);
        put(name, 0, 1);  // host_name
        put(name, static_cast<std::uint32_t>(host.size()), 2);
        name.insert(name.end(), host.begin(), host.end());
        put_extension(extensions, kExtensionServerName, name);
    }
    std::vector<unsigned char> data;
    put_numbers(data, {kGroupX25519, 0x0017, 0x0018}, 2);  // x25519, P-256, P-384
    put_extension(extensions, kExtensionSupportedGroups, data);
    data.clear();
    // ECDSA and RSA, SHA-256 to SHA-512, PSS and PKCS#1, and SHA-1 for the oldest servers.
    put_numbers(data, {0x0403, 0x0503, 0x0603, 0x0804, 0x0805, 0x0806, 0x0401, 0x0501, 0x0601, 0x0203, 0x0201}, 2);
    put_extension(extensions, kExtensionSignatureAlgorithms, data);
    if (modern) {
        data.clear();
        put_numbers(data, {version}, 1);
        put_extension(extensions, kExtensionSupportedVersions, data);
        data.clear();
        // The share list holds one entry: group (2), key length (2) and key (32), so its prefix is
        // 36.
        put(data, 2 + 2 + 32, 2);
        put(data, kGroupX25519, 2);
        put(data, 32, 2);
        // The second half of `random` is sent as the public key and the first half as the hello's
        // random. No private key goes with it, so the exchange cannot be completed, only answered.
        data.insert(data.end(), random.begin() + 32, random.end());
        put_extension(extensions, kExtensionKeyShare, data);
    } else {
        put_extension(extensions, kExtensionPointFormats, {1, 0});  // uncompressed
        put_extension(extensions, kExtensionRenegotiationInfo, {0});
    }

    std::vector<unsigned char> hello;
    hello.reserve(128 + extensions.size());
    // TLS 1.3 is announced only in supported_versions; its legacy field stays at 0x0303.
    put(hello, modern ? kTls12 : version, 2);
    hello.insert(hello.end(), random.begin(), random.begin() + 32);
    put(hello, 0, 1);  // no session id
    if (modern)
        put_numbers(hello, {0x1301, 0x1302, 0x1303}, 2);
    else
        // ECDHE with AES-GCM and ChaCha20 (TLS 1.2), ECDHE and RSA with AES-CBC (every version).
        put_numbers(hello,
                    {0xc02b, 0xc02f, 0xc02c, 0xc030, 0xcca9, 0xcca8, 0xc009, 0xc013, 0xc00a, 0xc014, 0x009c, 0x009d,
                     0x002f, 0x0035},
                    2);
    put(hello, 1, 1);
    put(hello, 0, 1);  // no compression
    put(hello, static_cast<std::uint32_t>(extensions.size()), 2);
    hello.insert(hello.end(), extensions.begin(), extensions.end());

    std::vector<unsigned char> record;
    put(record, kRecordHandshake, 1);
    put(record, kTls10, 2);  // the record version older servers expect in a first hello
    // The record length includes the 4-byte handshake header, while the message length below
    // counts the body alone.
    put(record, static_cast<std::uint32_t>(hello.size() + 4), 2);
    put(record, kClientHello, 1);
    put(record, static_cast<std::uint32_t>(hello.size()), 3);
    record.insert(record.end(), hello.begin(), hello.end());
    return record;
}

std::optional<bool> speaks_version(const TlsRecordReader& answer, std::uint16_t version) {
    for (const auto& message : answer.messages()) {
        // The first readable ServerHello decides, even if an alert followed it. Without one, only
        // a protocol_version alert means no; other alerts may have causes unrelated to the
        // version.
        if (const auto picked = server_hello_version(message)) return *picked == version;
    }
    if (answer.alert() == kAlertProtocolVersion) return false;
    return std::nullopt;
}

}  // namespace vantil::net
