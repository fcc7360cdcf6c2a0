// The HTTPS client against the loopback servers of tests/support/feed_server.py.
#include <cstdlib>

#include <gtest/gtest.h>

#include "net/https_client.hpp"
#include "support/feed_server.hpp"

namespace vantil::net {
namespace {

using test::feed_server;
using test::FeedServerPorts;
using test::https_url;

struct Fetched {
    std::expected<ResponseHead, std::string> head;
    std::string body;
};

Fetched fetch(const std::string& url, ClientOptions options = {}, const HeaderList& headers = {}) {
    if (options.trust_anchor.empty()) options.trust_anchor = test::test_ca();
    if (options.user_agent.empty()) options.user_agent = "vantil-updater/2.6.0";
    auto client = HttpsClient::create(options);
    if (!client) return {std::unexpected(client.error()), {}};
    std::string body;
    auto head = client->get(url, headers, {}, [&](std::span<const unsigned char> chunk) {
        body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return true;
    });
    return {std::move(head), std::move(body)};
}

TEST(HttpsClient, FetchesStatusHeadersAndBody) {
    const auto got = fetch(https_url(test::json_path(R"({"ok":1})")));
    ASSERT_TRUE(got.head) << got.head.error();
    EXPECT_EQ(got.head->status, 200);
    EXPECT_EQ(got.body, R"({"ok":1})");
    EXPECT_EQ(find_header(got.head->headers, "content-type").value_or(""), "application/json");
    EXPECT_EQ(find_header(got.head->headers, "Content-Length").value_or(""), "8");
}

TEST(HttpsClient, SendsUserAgentAndRequestHeaders) {
    const std::string ok = test::json_path("{}");
    const std::string path = "/require/User-Agent/" + test::b64url("vantil-updater/2.6.0") + "/require/X-Custom/" +
                             test::b64url("one value") + ok;
    const auto got = fetch(https_url(path), {}, {{"X-Custom", "one value"}});
    ASSERT_TRUE(got.head) << got.head.error();
    EXPECT_EQ(got.head->status, 200);
}

struct TlsCase {
    const char* name;
    int FeedServerPorts::*port;
    bool accept_invalid_certs;
    bool accept_invalid_hostnames;
    bool succeeds;
};

TEST(HttpsClient, CertificateAndHostNameChecksOffOnlyByTheirSwitches) {
    const TlsCase cases[] = {
        {"trusted CA, right host", &FeedServerPorts::main, false, false, true},
        {"unrelated CA", &FeedServerPorts::otherca, false, false, false},
        {"unrelated CA, invalid host names accepted", &FeedServerPorts::otherca, false, true, false},
        {"unrelated CA, invalid certificates accepted", &FeedServerPorts::otherca, true, false, true},
        {"wrong host name", &FeedServerPorts::wronghost, false, false, false},
        {"wrong host name, invalid host names accepted", &FeedServerPorts::wronghost, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientOptions options;
        options.accept_invalid_certs = c.accept_invalid_certs;
        options.accept_invalid_hostnames = c.accept_invalid_hostnames;
        const auto got = fetch(https_url("/status/200", feed_server().*c.port), options);
        EXPECT_EQ(static_cast<bool>(got.head), c.succeeds) << (got.head ? "" : got.head.error());
        if (!got.head) {
            EXPECT_FALSE(got.head.error().empty());
        }
    }
}

TEST(HttpsClient, FollowsTenRedirectsButNotEleven) {
    const std::string target = test::json_path(R"({"end":true})");
    const auto ten = fetch(https_url("/redirect/10" + target));
    ASSERT_TRUE(ten.head) << ten.head.error();
    EXPECT_EQ(ten.head->status, 200);
    EXPECT_EQ(ten.body, R"({"end":true})");

    const auto eleven = fetch(https_url("/redirect/11" + target));
    ASSERT_FALSE(eleven.head);
    EXPECT_NE(eleven.head.error().find("redirect"), std::string::npos) << eleven.head.error();
}

TEST(HttpsClient, TimeOutEndsAStalledBody) {
    ClientOptions options;
    options.timeout = std::chrono::milliseconds(1000);
    const auto got = fetch(https_url("/stall"), options);
    ASSERT_FALSE(got.head);
    EXPECT_NE(got.head.error().find("imeout"), std::string::npos) << got.head.error();
}

TEST(HttpsClient, NoTimeOutUnlessSet) {
    // Slower than a short default would allow, still answered.
    const auto got = fetch(https_url("/slow/1500/status/200"));
    ASSERT_TRUE(got.head) << got.head.error();
    EXPECT_EQ(got.head->status, 200);
}

TEST(HttpsClient, BodyCutMidStreamIsAnError) {
    const auto got = fetch(https_url("/cut/app.exe"));
    ASSERT_FALSE(got.head);
    EXPECT_FALSE(got.head.error().empty());
}

TEST(HttpsClient, StopAfterTheHeadSkipsTheBody) {
    ClientOptions options;
    options.user_agent = "ua";
    options.trust_anchor = test::test_ca();
    auto client = HttpsClient::create(options);
    ASSERT_TRUE(client);
    bool body_seen = false;
    const auto head = client->get(
        https_url("/pkg/app.exe?status=404"), {}, [](const ResponseHead& h) { return h.status == 200; },
        [&](std::span<const unsigned char>) {
            body_seen = true;
            return true;
        });
    ASSERT_TRUE(head) << head.error();
    EXPECT_EQ(head->status, 404);
    EXPECT_FALSE(body_seen);
}

// "feed.proxy.test" resolves nowhere; only the test proxy reaches it.
std::string proxied_url() {
    return "https://feed.proxy.test:" + std::to_string(feed_server().main) + "/status/200";
}
std::string proxy_url() {
    return "http://127.0.0.1:" + std::to_string(feed_server().proxy);
}

// Clears the other proxy variables first: on Windows the names ignore case, so clearing
// HTTPS_PROXY after setting https_proxy would clear it again.
void set_env_proxy(const std::string& value) {
    for (const char* clear : {"HTTPS_PROXY=", "ALL_PROXY=", "all_proxy=", "NO_PROXY=", "no_proxy="})
        putenv(const_cast<char*>(clear));
    static std::string https_proxy;
    https_proxy = "https_proxy=" + value;
    putenv(const_cast<char*>(https_proxy.c_str()));
}

TEST(HttpsClient, ExplicitProxyCarriesTheRequest) {
    ClientOptions options;
    options.proxy = proxy_url();
    const auto got = fetch(proxied_url(), options);
    ASSERT_TRUE(got.head) << got.head.error();
    EXPECT_EQ(got.head->status, 200);
}

TEST(HttpsClient, EnvironmentProxyIsTheDefault) {
    set_env_proxy(proxy_url());
    const auto got = fetch(proxied_url());
    ASSERT_TRUE(got.head) << got.head.error();
    EXPECT_EQ(got.head->status, 200);
}

TEST(HttpsClient, NoProxyFlagIgnoresTheEnvironment) {
    set_env_proxy(proxy_url());
    ClientOptions options;
    options.no_proxy = true;
    EXPECT_FALSE(fetch(proxied_url(), options).head);  // no proxy, so the name does not resolve

    set_env_proxy("http://127.0.0.1:1");  // a proxy nobody answers on
    const auto direct = fetch(https_url("/status/200"), options);
    ASSERT_TRUE(direct.head) << direct.head.error();
    EXPECT_EQ(direct.head->status, 200);
}

TEST(HttpsClient, RefusedProxyUrlsFailAtCreation) {
    for (const char* proxy : {"not a url", "ftp://127.0.0.1:21", "/relative"}) {
        SCOPED_TRACE(proxy);
        ClientOptions options;
        options.proxy = proxy;
        const auto client = HttpsClient::create(options);
        ASSERT_FALSE(client);
        EXPECT_FALSE(client.error().empty());
    }
}

TEST(HttpsClient, UnreachableServerGivesTheClientsDescription) {
    const auto got = fetch("https://127.0.0.1:1/");
    ASSERT_FALSE(got.head);
    EXPECT_NE(got.head.error().find("onnect"), std::string::npos) << got.head.error();
}

}  // namespace
}  // namespace vantil::net
