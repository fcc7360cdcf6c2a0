// The package download against the loopback servers of tests/support/feed_server.py, with
// packages and signatures made by minisign (tests/support/fixtures/feed-packages).
#include <gtest/gtest.h>

#include "net/url.hpp"
#include "os/excerpt.hpp"
#include "support/feed_server.hpp"
#include "support/test_paths.hpp"
#include "update/feed/update_feed_client.hpp"
#include "update/package_downloader.hpp"

namespace vantil::update {
namespace {

using test::b64url;
using test::https_url;

UpdateOffer offer_for(const std::string& path, const std::string& signed_file = "app.exe") {
    UpdateOffer offer;
    offer.version = "2.7.0";
    offer.current_version = "2.6.0";
    offer.download_url = https_url(path);
    offer.signature = test::feed_fixture_base64(signed_file + ".minisig");
    // The loopback servers use a certificate from the test authority, which the system does not
    // know; without this anchor the https requests would fail.
    offer.request.extra_trust_anchor = test::test_ca();
    return offer;
}

// The settings whose key signed the fixtures.
UpdateSettings key_settings() {
    UpdateSettings settings;
    settings.pubkey = test::feed_fixture_base64("key.pub");
    return settings;
}

// Records what one download returned and how its callbacks were called, so tests can check that a
// refused package reported no progress or no finish.
struct Seen {
    Result<std::vector<unsigned char>> result;
    std::size_t chunk_bytes = 0;
    int chunks = 0;
    int finishes = 0;
    bool chunk_after_finish = false;
    // The announced length as the chunk callback received it, stored only when it differs from the
    // previous call. A length that stays the same gives one entry, and a download without chunks
    // gives none.
    std::vector<std::optional<std::uint64_t>> totals;
};

Seen download(const UpdateOffer& offer, const UpdateSettings& settings = key_settings()) {
    Seen seen{std::vector<unsigned char>{}, 0, 0, 0, false, {}};
    auto result = PackageDownloader::download(
        offer, settings,
        [&](std::size_t length, std::optional<std::uint64_t> total) {
            seen.chunk_bytes += length;
            ++seen.chunks;
            // Noted here and asserted later, because the order of the two callbacks cannot be
            // recovered from the counts.
            if (seen.finishes > 0) seen.chunk_after_finish = true;
            if (seen.totals.empty() || seen.totals.back() != total) seen.totals.push_back(total);
        },
        [&] { ++seen.finishes; });
    // The bytes are copied out because the downloaded buffer is local and ends with this function.
    if (result)
        seen.result = std::vector<unsigned char>(result->bytes().begin(), result->bytes().end());
    else
        seen.result = std::unexpected(result.error());
    return seen;
}

const std::vector<unsigned char>& app_bytes() {
    static const auto bytes = test::read_file(test::fixture("feed/app.exe"));
    return bytes;
}

TEST(PackageDownloader, AnySuccessStatusIsAccepted) {
    for (const char* status : {"200", "203", "206"}) {
        SCOPED_TRACE(status);
        const auto seen = download(offer_for(std::string("/pkg/app.exe?status=") + status));
        ASSERT_TRUE(seen.result) << seen.result.error().message;
        EXPECT_EQ(*seen.result, app_bytes());
        EXPECT_EQ(seen.chunk_bytes, app_bytes().size());
        EXPECT_GT(seen.chunks, 0);
        // The finish notification must come exactly once, however many chunks the body arrived in.
        EXPECT_EQ(seen.finishes, 1);
        EXPECT_FALSE(seen.chunk_after_finish);
    }
}

TEST(PackageDownloader, BothSignatureFormsCheckTheStreamedBytes) {
    // The pre-hashed form is checked against a digest taken while the bytes arrive, the legacy
    // form against the whole buffer; either must refuse bytes that another file's signature covers.
    for (const char* signature : {"app.exe.minisig", "app.exe.legacy.minisig"}) {
        SCOPED_TRACE(signature);
        auto offer = offer_for("/pkg/app.exe");
        offer.signature = test::feed_fixture_base64(signature);
        const auto seen = download(offer);
        ASSERT_TRUE(seen.result) << seen.result.error().message;
        EXPECT_EQ(*seen.result, app_bytes());

        // The same offer, still with the signature of "app.exe", now fetches a different file. The
        // transfer itself succeeds, so the refusal must come from the signature check.
        offer.download_url = https_url("/pkg/unversioned.exe");
        const auto other = download(offer);
        ASSERT_FALSE(other.result);
        EXPECT_EQ(other.result.error().reason, SignatureReason::InvalidSignature);
    }
}

// A 204 reply counts as a finished download of zero bytes: no chunk is reported, one finish is,
// and the signature is still checked. It passes only if the signature covers an empty file.
TEST(PackageDownloader, NoContentVerifiesZeroBytes) {
    const auto empty = download(offer_for("/pkg/empty.bin?status=204", "empty.bin"));
    ASSERT_TRUE(empty.result) << empty.result.error().message;
    EXPECT_TRUE(empty.result->empty());
    EXPECT_EQ(empty.chunks, 0);
    EXPECT_EQ(empty.finishes, 1);

    // The signature belongs to a file with content, so an empty reply cannot stand in for the
    // package.
    const auto mismatched = download(offer_for("/pkg/app.exe?status=204"));
    ASSERT_FALSE(mismatched.result);
    EXPECT_EQ(mismatched.result.error().kind, ErrorKind::Signature);
    EXPECT_EQ(mismatched.result.error().reason, SignatureReason::InvalidSignature);
}

// The status is judged before the body is passed on, so neither callback runs. A redirect status
// without a Location cannot be followed and is reported like the other failures, and a code
// without a known phrase gets a placeholder.
TEST(PackageDownloader, FailureStatusGivesNetworkWithTheReasonPhrase) {
    const std::pair<const char*, const char*> cases[] = {
        {"/pkg/app.exe?status=404", "Download request failed with status: 404 Not Found"},
        {"/pkg/missing.exe", "Download request failed with status: 404 Not Found"},
        {"/pkg/app.exe?status=500", "Download request failed with status: 500 Internal Server Error"},
        {"/pkg/app.exe?status=302", "Download request failed with status: 302 Found"},  // no Location
        {"/pkg/app.exe?status=599", "Download request failed with status: 599 <unknown status code>"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        const auto seen = download(offer_for(path));
        ASSERT_FALSE(seen.result);
        EXPECT_EQ(seen.result.error().kind, ErrorKind::Network);
        EXPECT_EQ(seen.result.error().message, message);
        // text() gives the same message wrapped in backquotes.
        EXPECT_EQ(seen.result.error().text(), "`" + std::string(message) + "`");
        EXPECT_EQ(seen.chunks, 0);
        EXPECT_EQ(seen.finishes, 0);
    }
}

// A length that is missing or cannot be represented reaches the callback as "no total", and the
// download still succeeds. What decides is the signature over the bytes received.
TEST(PackageDownloader, ContentLengthOnlyFeedsTheNotification) {
    const std::uint64_t size = app_bytes().size();
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"exact", size},
        {"plus", size},
        {"missing", std::nullopt},
        {"chunked", std::nullopt},
        {"overflow", std::nullopt},
    };
    for (const auto& [variant, total] : cases) {
        SCOPED_TRACE(variant);
        const auto seen = download(offer_for(std::string("/pkg/app.exe?cl=") + variant));
        ASSERT_TRUE(seen.result) << seen.result.error().message;
        EXPECT_EQ(*seen.result, app_bytes());
        // One entry means that the callback saw the same total from the first chunk to the last.
        EXPECT_EQ(seen.totals, std::vector<std::optional<std::uint64_t>>{total});
    }
}

TEST(PackageDownloader, LengthsTheHttpLayerRefusesOrCuts) {
    // A negative length or a connection closed before the announced end: the client's own error.
    for (const char* variant : {"negative", "long"}) {
        SCOPED_TRACE(variant);
        const auto seen = download(offer_for(std::string("/pkg/app.exe?cl=") + variant));
        ASSERT_FALSE(seen.result);
        EXPECT_EQ(seen.result.error().kind, ErrorKind::Http) << seen.result.error().message;
        // No finish may be reported for a body that broke off, or a caller would take it for a
        // complete download.
        EXPECT_EQ(seen.finishes, 0);
    }
    // A shorter announced length frames the reply: what follows it is not the package.
    const auto shorter = download(offer_for("/pkg/app.exe?cl=short"));
    ASSERT_FALSE(shorter.result);
    EXPECT_EQ(shorter.result.error().reason, SignatureReason::InvalidSignature);
}

TEST(PackageDownloader, AContentEncodingNobodyAskedForIsNamed) {
    // A server that sends its compressed copy to every client, and an object store whose
    // metadata labels the plain bytes: either would only fail as a signature.
    for (const char* encoding : {"gzip", "br"}) {
        SCOPED_TRACE(encoding);
        const auto seen = download(offer_for(std::string("/pkg/app.exe?enc=") + encoding));
        ASSERT_FALSE(seen.result);
        EXPECT_EQ(seen.result.error().kind, ErrorKind::Http);
        // Naming the encoding points to the server's setup; an invalid signature would suggest a
        // damaged or forged package.
        EXPECT_EQ(seen.result.error().message,
                  "the package is in the content encoding `" + std::string(encoding) + "`, which was not asked for");
        EXPECT_EQ(seen.finishes, 0);
    }
    // "identity" means that no encoding was applied, so this label must not be refused.
    const auto identity = download(offer_for("/pkg/app.exe?enc=identity"));
    EXPECT_TRUE(identity.result) << identity.result.error().message;
}

TEST(PackageDownloader, AcceptHeader) {
    const std::string tail = "/pkg/app.exe";
    // The path carries the header's name and its expected value, and the server serves the package
    // only if the request matches. The plain success of the download is therefore the check.
    const auto defaulted = download(offer_for("/require/Accept/" + b64url("application/octet-stream") + tail));
    EXPECT_TRUE(defaulted.result) << defaulted.result.error().message;
    // Header names are case-insensitive, so a caller's value in either spelling must take the
    // place of the default.
    for (const char* name : {"accept", "ACCEPT"}) {
        SCOPED_TRACE(name);
        auto offer = offer_for("/require/Accept/" + b64url("application/x-msdownload") + tail);
        offer.request.headers = {{name, "application/x-msdownload"}};
        const auto given = download(offer);
        EXPECT_TRUE(given.result) << given.result.error().message;
    }
    const auto agent = download(offer_for("/require/User-Agent/" + b64url("vantil-updater/2.6.0") + tail));
    EXPECT_TRUE(agent.result) << agent.result.error().message;
}

// The origin that counts is the one the feed was finally read from, after redirects, not the
// configured endpoint. That is why credentials are withheld even when the package lies on the
// first origin but the feed moved away. "X-Custom" is no credential and still goes to the other
// origin.
TEST(PackageDownloader, CredentialHeadersGoOnlyToTheOriginTheFeedWasReadFrom) {
    // Another origin on the same host name (Schannel takes no IP address from the test
    // certificate): plain HTTP, allowed here by the insecure-transport switch.
    const std::string other = "http://localhost:" + std::to_string(test::feed_server().plain);
    const std::string first = https_url("");
    const auto package_requiring = [](const std::string& origin, const char* name, const char* value) {
        return origin + "/require/" + name + "/" + b64url(value) + "/pkg/app.exe";
    };
    // The feed document is carried in the URL itself, so each row can name its own package address
    // without a fixture file.
    const auto feed_at = [](const std::string& origin, const std::string& package) {
        return origin + test::json_path(R"({"version": "2.7.0", "url": ")" + package + R"(", "signature": ")" +
                                        test::feed_fixture_base64("app.exe.minisig") + R"("})");
    };
    // Starts at the https origin and redirects to a feed on the plain one, which makes the two
    // origins differ.
    const auto moved_to_other = [&](const std::string& package) {
        return https_url("/goto/" + b64url(feed_at(other, package)));
    };
    const struct {
        const char* name;
        std::string feed;
        bool delivered;  // the package's server saw the header; else it answered 400
    } cases[] = {
        {"package beside the feed", feed_at(first, package_requiring(first, "Authorization", "Bearer t")), true},
        {"feed moved to another origin, package there",
         moved_to_other(package_requiring(other, "Authorization", "Bearer t")), false},
        {"the same for Cookie", moved_to_other(package_requiring(other, "Cookie", "s=1")), false},
        {"the same for Proxy-Authorization", moved_to_other(package_requiring(other, "Proxy-Authorization", "Basic x")),
         false},
        {"the same, another header still goes", moved_to_other(package_requiring(other, "X-Custom", "one")), true},
        {"feed moved away, package on the first origin",
         moved_to_other(package_requiring(first, "Authorization", "Bearer t")), false},
        {"package on another origin than the feed", feed_at(first, package_requiring(other, "Cookie", "s=1")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSettings settings = key_settings();
        settings.endpoints = {c.feed};
        // Needed because the second origin speaks plain HTTP; without it the rows would fail on
        // the transport rule before a header was ever compared.
        settings.dangerous_insecure_transport_protocol = true;
        auto client = UpdateFeedClient::create({
            .settings = settings,
            .current_version = *SemanticVersion::parse("2.6.0"),
            .registration = {.headers = {{"Authorization", "Bearer t"},
                                         {"Cookie", "s=1"},
                                         {"Proxy-Authorization", "Basic x"},
                                         {"X-Custom", "one"}}},
            .extra_trust_anchor = test::test_ca(),
        });
        ASSERT_TRUE(client) << client.error().message;
        const auto offer = client->check();
        ASSERT_TRUE(offer) << offer.error().message;
        // Two checks for two outcomes: the one above rules out an error, this one rules out "no
        // update available", before the offer is dereferenced.
        ASSERT_TRUE(*offer);
        const auto seen = download(**offer, settings);
        if (c.delivered) {
            EXPECT_TRUE(seen.result) << seen.result.error().message;
        } else {
            ASSERT_FALSE(seen.result);
            // 400 is the server's answer to a missing header, so this message shows that the
            // request arrived without the credential. A connection failure would not pass.
            EXPECT_EQ(seen.result.error().message, "Download request failed with status: 400 Bad Request");
        }
    }
}

// Covers a connection cut during the body, a server that stops answering, and a chain of eleven
// redirects. They share one error kind, and none may report a finish.
TEST(PackageDownloader, TransportFailuresGiveHttp) {
    auto stalled = offer_for("/stall");
    // Keeps the stalled case to about one second.
    stalled.request.timeout = std::chrono::milliseconds(1000);
    for (const auto& offer : {offer_for("/cut/app.exe"), stalled, offer_for("/redirect/11/pkg/app.exe")}) {
        SCOPED_TRACE(offer.download_url);
        const auto seen = download(offer);
        ASSERT_FALSE(seen.result);
        EXPECT_EQ(seen.result.error().kind, ErrorKind::Http) << seen.result.error().message;
        EXPECT_EQ(seen.finishes, 0);
    }
    auto unreachable = offer_for("/");
    unreachable.download_url = "https://127.0.0.1:1/app.exe";
    EXPECT_EQ(download(unreachable).result.error().kind, ErrorKind::Http);
    auto refused_proxy = offer_for("/pkg/app.exe");
    refused_proxy.request.proxy = "ftp://127.0.0.1:21";
    EXPECT_EQ(download(refused_proxy).result.error().kind, ErrorKind::Http);
}

TEST(PackageDownloader, HostileAndPlainServersGiveHttp) {
    const std::string plain = "http://127.0.0.1:" + std::to_string(test::feed_server().plain) + "/pkg/app.exe";
    // 5000000000 is above 4 GiB, which is 4294967296 bytes. The announcement alone is enough for
    // the refusal, so no chunk is reported.
    auto announced = offer_for("/announce/5000000000");
    auto direct = offer_for("/");
    direct.download_url = plain;
    auto redirected = offer_for("/goto/" + b64url(plain));
    // The query alone has the maximum length, so with the scheme, host and path in front the URL
    // is certainly over it.
    auto long_url = offer_for("/pkg/app.exe?" + std::string(net::kMaxUrlLength, 'a'));
    const std::pair<UpdateOffer, std::string> cases[] = {
        {announced, "the package announces 5000000000 bytes, more than the limit of 4 GiB"},
        {direct, "refused `" + plain + "`: only https is allowed unless insecure transport is switched on"},
        {redirected, "refused a redirect to `" + plain +
                         "`: redirects must stay on https unless insecure transport is switched on"},
        {long_url, "invalid URL `" + os::excerpt(long_url.download_url) +
                       "`: URL too long: " + std::to_string(long_url.download_url.size()) + " bytes (the limit is " +
                       std::to_string(net::kMaxUrlLength) + ")"},
    };
    for (const auto& [offer, message] : cases) {
        SCOPED_TRACE(message);
        const auto seen = download(offer);
        ASSERT_FALSE(seen.result);
        EXPECT_EQ(seen.result.error().kind, ErrorKind::Http);
        EXPECT_EQ(seen.result.error().message, message);
        // Zero chunks show that the refusal came before any package bytes were handed on.
        EXPECT_EQ(seen.chunks, 0);
    }
    // The insecure-transport flag lets the package come over plain HTTP, signature checked as ever.
    for (auto offer : {direct, redirected}) {
        SCOPED_TRACE(offer.download_url);
        offer.request.insecure_transport = true;
        const auto seen = download(offer);
        ASSERT_TRUE(seen.result) << seen.result.error().message;
        EXPECT_EQ(*seen.result, app_bytes());
    }
}

TEST(PackageDownloader, ProxyOfTheOffer) {
    auto offer = offer_for("/");
    // Names under ".test" are reserved and do not resolve in public DNS. The download can succeed
    // only if the proxy receives the name and makes the connection.
    offer.download_url = "https://feed.proxy.test:" + std::to_string(test::feed_server().main) + "/pkg/app.exe";
    offer.request.proxy = "http://127.0.0.1:" + std::to_string(test::feed_server().proxy);
    const auto seen = download(offer);
    ASSERT_TRUE(seen.result) << seen.result.error().message;
    EXPECT_EQ(*seen.result, app_bytes());
}

TEST(PackageDownloader, SignedVersionRules) {
    const auto unversioned = download(offer_for("/pkg/unversioned.exe", "unversioned.exe"));
    EXPECT_TRUE(unversioned.result) << unversioned.result.error().message;

    auto required = key_settings();
    required.require_signed_version = true;
    const auto missing = download(offer_for("/pkg/unversioned.exe", "unversioned.exe"), required);
    ASSERT_FALSE(missing.result);
    EXPECT_EQ(missing.result.error().kind, ErrorKind::SignedVersionMissing);

    auto other_version = offer_for("/pkg/app.exe");
    other_version.version = "2.8.0";
    const auto mismatch = download(other_version);
    ASSERT_FALSE(mismatch.result);
    EXPECT_EQ(mismatch.result.error().kind, ErrorKind::SignedVersionMismatch);
}

}  // namespace
}  // namespace vantil::update
