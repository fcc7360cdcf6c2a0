// What the hops of a redirect share over OpenSSL. Schannel under Wine resumes no TLS session at
// all, with one handle for every hop or a handle each, so this runs on Linux only.
#include <gtest/gtest.h>

#include "net/https_client.hpp"
#include "support/feed_server.hpp"

namespace vantil::net {
namespace {

TEST(HttpsClientSession, TheHopsOfARedirectResumeTheTlsSession) {
    // Each hop has a handle of its own; the client's share keeps the TLS session between them.
    ClientOptions options;
    options.user_agent = "vantil-updater/2.6.0";
    options.trust_anchor = test::test_ca();
    auto client = HttpsClient::create(options);
    ASSERT_TRUE(client) << client.error();
    const auto head = client->get(test::https_url("/resumed"), {}, {}, {});
    ASSERT_TRUE(head) << head.error();
    EXPECT_EQ(head->status, 200);
}

}  // namespace
}  // namespace vantil::net
