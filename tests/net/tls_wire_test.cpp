// The handshake bytes the client reads itself to say why a server refused it.
#include <gtest/gtest.h>

#include "net/tls_refusal.hpp"
#include "net/tls_wire.hpp"

namespace vantil::net {
namespace {

using Bytes = std::vector<unsigned char>;

void put(Bytes& out, std::uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A hello of this type with these extensions (type, data), its 4-byte header in front.
Bytes hello(unsigned char type, std::uint16_t legacy, const std::vector<std::pair<std::uint16_t, Bytes>>& extensions,
            bool with_extension_list = true) {
    Bytes body;
    put(body, legacy, 2);
    body.insert(body.end(), 32, 0x5a);  // random
    put(body, 0, 1);                    // session id
    if (type == kClientHello) {
        put(body, 2, 2);
        put(body, 0x1301, 2);
        put(body, 1, 1);
        put(body, 0, 1);
    } else {
        put(body, 0x1301, 2);
        put(body, 0, 1);
    }
    if (with_extension_list) {
        Bytes list;
        for (const auto& [ext, data] : extensions) {
            put(list, ext, 2);
            put(list, static_cast<std::uint32_t>(data.size()), 2);
            list.insert(list.end(), data.begin(), data.end());
        }
        put(body, static_cast<std::uint32_t>(list.size()), 2);
        body.insert(body.end(), list.begin(), list.end());
    }
    Bytes message{type};
    put(message, static_cast<std::uint32_t>(body.size()), 3);
    message.insert(message.end(), body.begin(), body.end());
    return message;
}

Bytes record(unsigned char type, const Bytes& body) {
    Bytes out{type, 3, 3};
    put(out, static_cast<std::uint32_t>(body.size()), 2);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST(TlsWire, ReadsWhatAClientHelloOffers) {
    const struct {
        const char* name;
        Bytes message;
        std::optional<std::vector<std::uint16_t>> versions;
        bool lowest_known;
    } cases[] = {
        {"supported_versions, GREASE skipped",
         hello(kClientHello, kTls12, {{43, {6, 0x3a, 0x3a, 0x03, 0x04, 0x03, 0x03}}}),
         std::vector<std::uint16_t>{kTls12, kTls13}, true},
        {"TLS 1.3 only", hello(kClientHello, kTls12, {{43, {2, 0x03, 0x04}}}), std::vector<std::uint16_t>{kTls13},
         true},
        {"no supported_versions: up to the legacy version", hello(kClientHello, kTls12, {{10, {0, 2, 0, 0x1d}}}),
         std::vector<std::uint16_t>{kTls10, kTls11, kTls12}, false},
        {"no extensions at all", hello(kClientHello, kTls11, {}, false), std::vector<std::uint16_t>{kTls10, kTls11},
         false},
        {"a ServerHello is none", hello(kServerHello, kTls12, {}), std::nullopt, false},
        {"an extension running past the end", hello(kClientHello, kTls12, {{43, {9, 0x03, 0x04}}}), std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto offer = client_hello_offer(c.message);
        ASSERT_EQ(offer.has_value(), c.versions.has_value());
        if (!offer) continue;
        EXPECT_EQ(offer->versions, *c.versions);
        EXPECT_EQ(offer->lowest_known, c.lowest_known);
    }
    // Every cut of a hello is refused, not read past its end.
    const auto whole = hello(kClientHello, kTls12, {{43, {2, 0x03, 0x04}}});
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(client_hello_offer(std::span(whole).first(size))) << size;
}

TEST(TlsWire, ReadsTheVersionAServerHelloPicks) {
    EXPECT_EQ(server_hello_version(hello(kServerHello, kTls12, {{43, {0x03, 0x04}}})), kTls13);
    EXPECT_EQ(server_hello_version(hello(kServerHello, kTls12, {{0xff01, {0}}})), kTls12);
    EXPECT_EQ(server_hello_version(hello(kServerHello, kTls10, {}, false)), kTls10);
    EXPECT_FALSE(server_hello_version(hello(kClientHello, kTls12, {})));
}

TEST(TlsWire, ReadsTheServersRecordsUntilTheyAreEncrypted) {
    // A ServerHello and a certificate request split over two records and three reads, then a
    // ChangeCipherSpec after which nothing is read in the clear.
    const Bytes server_hello = hello(kServerHello, kTls12, {});
    Bytes flight = server_hello;
    flight.insert(flight.end(), {kCertificateRequest, 0, 0, 2, 1, 1});
    const std::size_t split = flight.size() / 2;
    Bytes wire = record(22, Bytes(flight.begin(), flight.begin() + static_cast<std::ptrdiff_t>(split)));
    const Bytes second = record(22, Bytes(flight.begin() + static_cast<std::ptrdiff_t>(split), flight.end()));
    wire.insert(wire.end(), second.begin(), second.end());
    const Bytes tail = record(20, {1});
    wire.insert(wire.end(), tail.begin(), tail.end());
    const Bytes alert_after = record(21, {2, 40});
    wire.insert(wire.end(), alert_after.begin(), alert_after.end());

    TlsRecordReader reader;
    reader.feed(std::span(wire).first(3));
    reader.feed(std::span(wire).subspan(3, 40));
    reader.feed(std::span(wire).subspan(43));
    ASSERT_EQ(reader.messages().size(), 2u);
    EXPECT_EQ(reader.messages()[0], server_hello);
    EXPECT_EQ(reader.messages()[1][0], kCertificateRequest);
    EXPECT_TRUE(reader.done());
    EXPECT_FALSE(reader.alert());  // past the ChangeCipherSpec: not read

    TlsRecordReader refused;
    refused.feed(record(21, {2, kAlertProtocolVersion}));
    EXPECT_EQ(refused.alert(), kAlertProtocolVersion);
    EXPECT_EQ(speaks_version(refused, kTls13), false);

    TlsRecordReader garbage;
    garbage.feed(Bytes{'H', 'T', 'T', 'P', '/', '1', '.', '1'});
    EXPECT_TRUE(garbage.done());
    EXPECT_FALSE(speaks_version(garbage, kTls12));
}

TEST(TlsWire, AProbeHelloOffersExactlyItsVersion) {
    std::array<unsigned char, 64> random{};
    random.fill(7);
    for (const auto version : kTlsVersions) {
        SCOPED_TRACE(tls_version_name(version));
        for (const char* host : {"feed.example", "127.0.0.1", "[::1]"}) {
            const auto wire = probe_client_hello(version, host, random);
            TlsRecordReader reader;
            reader.feed(wire);
            ASSERT_EQ(reader.messages().size(), 1u);
            const auto offer = client_hello_offer(reader.messages()[0]);
            ASSERT_TRUE(offer);
            EXPECT_EQ(offer->versions.back(), version);
            EXPECT_EQ(offer->lowest_known, version == kTls13);
            const bool named = std::string(host) == "feed.example";
            const std::string text(wire.begin(), wire.end());
            EXPECT_EQ(text.find(host) != std::string::npos, named);
        }
    }
}

TEST(TlsRefusal, NamesTheVersionsEachSideSpeaks) {
    const auto offer = [](std::vector<std::uint16_t> v, bool lowest_known = true) {
        return TlsOffer{std::move(v), lowest_known};
    };
    const struct {
        TlsSighting seen;
        ServerVersions asked;
        const char* text;
    } cases[] = {
        // This side at most TLS 1.2 as Windows 10's hello names it, the server only TLS 1.3.
        {{offer({kTls10, kTls11, kTls12}, false), std::nullopt, false, kAlertProtocolVersion, std::nullopt},
         {{kTls13}, {}},
         "the server speaks only TLS 1.3 and this system's TLS offers at most TLS 1.2"},
        {{offer({kTls13}), std::nullopt, false, kAlertProtocolVersion, std::nullopt},
         {{kTls12}, {kTls10, kTls11}},
         "the server speaks only TLS 1.2 and this system's TLS requires at least TLS 1.3"},
        // A server that answers with an older version than this side takes.
        {{offer({kTls12, kTls13}), kTls11, false, std::nullopt, kAlertProtocolVersion},
         {{kTls10}, {}},
         "the server speaks only TLS 1.0 and TLS 1.1 and this system's TLS requires at least TLS 1.2"},
        {{offer({kTls11, kTls13}), std::nullopt, false, kAlertProtocolVersion, std::nullopt},
         {{kTls12}, {kTls10}},
         "the server speaks only TLS 1.2 and this system's TLS offers TLS 1.1 to TLS 1.3"},
        {{offer({kTls12, kTls13}), std::nullopt, false, kAlertProtocolVersion, std::nullopt},
         {{}, {kTls10, kTls11}},
         "the server accepts none of the TLS versions this system's TLS offers (TLS 1.2 to TLS 1.3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(versions_refused(c.seen));
        EXPECT_EQ(describe_version_refusal(c.seen, c.asked), c.text);
    }
    // What to ask: the versions this side did not offer, and one it refused the server.
    TlsSighting windows10{offer({kTls10, kTls11, kTls12}, false), std::nullopt, false, kAlertProtocolVersion, {}};
    EXPECT_EQ(versions_to_ask(windows10), (std::vector<std::uint16_t>{kTls13}));
    TlsSighting older{offer({kTls12, kTls13}), kTls12, false, std::nullopt, kAlertProtocolVersion};
    EXPECT_EQ(versions_to_ask(older), (std::vector<std::uint16_t>{kTls10, kTls11, kTls12}));
    // A certificate request or an alert about something else is no version refusal.
    EXPECT_FALSE(versions_refused({offer({kTls12, kTls13}), kTls13, true, 116, std::nullopt}));
    EXPECT_FALSE(versions_refused({offer({kTls12, kTls13}), kTls12, false, std::nullopt, 48}));
}

}  // namespace
}  // namespace vantil::net
