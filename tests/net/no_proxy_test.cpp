// The NO_PROXY list as libcurl applies it, for the proxy the client reports.
#include <gtest/gtest.h>

#include "net/no_proxy.hpp"

namespace vantil::net {
namespace {

TEST(NoProxy, ExemptsAsLibcurlReadsTheList) {
    const struct {
        const char* list;
        const char* host;
        std::optional<bool> exempt;
    } cases[] = {
        {"*", "feed.example", true},
        {"*", "[::1]", true},
        {"feed.example", "feed.example", true},
        {"FEED.example", "feed.EXAMPLE", true},
        {"example", "feed.example", true},
        {".example", "feed.example", true},
        {"example.", "feed.example", true},
        {"example", "feedexample", false},
        {"feed.example", "example", false},
        {"other.test, feed.example", "feed.example", true},
        {"other.test feed.example", "feed.example", true},
        {"other.test,,", "feed.example", false},
        {"example.com,*", "feed.example", false},  // "*" counts only alone
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.0/8", "127.0.0.1", true},
        {"10.0.0.0/8", "127.0.0.1", false},
        {"0.0.0.0/0", "127.0.0.1", true},
        {"localhost", "127.0.0.1", false},  // an address matches addresses only
        {"127.0.0.1", "localhost", false},
        {"::1", "[::1]", true},
        {"[::1]", "[::1]", true},
        {"::2", "[::1]", false},
        {"::/0", "[::1]", std::nullopt},  // an IPv6 range: not read here
        {"", "feed.example", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + c.host);
        EXPECT_EQ(no_proxy_exempts(c.list, c.host), c.exempt);
    }
}

}  // namespace
}  // namespace vantil::net
