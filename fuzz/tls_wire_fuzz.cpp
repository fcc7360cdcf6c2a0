// A server's first TLS records and hellos, as the client reads them to say why a handshake was
// refused: no crash; whatever a hello is read to offer is a sorted list of known TLS versions;
// the record reader gives the same messages however the bytes are split.
#include <algorithm>
#include <cstdint>

#include "fuzz_support.hpp"
#include "net/tls_wire.hpp"

using namespace vantil;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::bytes_of(data, size);
    net::TlsRecordReader whole;
    whole.feed(bytes);
    net::TlsRecordReader split;
    for (std::size_t at = 0; at < size; at += 7) split.feed(bytes.subspan(at, std::min<std::size_t>(7, size - at)));
    fuzz::require(whole.messages() == split.messages() && whole.alert() == split.alert(),
                  "the split does not change what is read");

    const auto check = [](std::span<const unsigned char> message) {
        if (const auto offer = net::client_hello_offer(message)) {
            fuzz::require(!offer->versions.empty(), "an offer names a version");
            fuzz::require(std::is_sorted(offer->versions.begin(), offer->versions.end()), "an offer is sorted");
            for (const auto v : offer->versions)
                fuzz::require(v >= net::kTls10 && v <= net::kTls13, "an offer names TLS versions only");
        }
        (void)net::server_hello_version(message);
    };
    check(bytes);
    for (const auto& message : whole.messages()) check(message);
    for (const auto v : net::kTlsVersions) (void)net::speaks_version(whole, v);
    return 0;
}
