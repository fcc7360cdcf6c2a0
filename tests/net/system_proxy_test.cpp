// The rules that turn the system's proxy settings into a proxy for one request.
#include <gtest/gtest.h>

#include "net/system_proxy.hpp"

namespace vantil::net {
namespace {

struct PickCase {
    const char* servers;
    const char* bypass;
    const char* scheme;
    const char* host;
    const char* proxy;  // nullptr: direct
};

TEST(PickSystemProxy, ServersPerSchemeAndTheBypassList) {
    const PickCase cases[] = {
        // One server for every scheme.
        {"proxy.corp:3128", "", "https", "feed.example", "http://proxy.corp:3128"},
        {"proxy.corp:3128", "", "http", "feed.example", "http://proxy.corp:3128"},
        {"http://proxy.corp:3128", "", "https", "feed.example", "http://proxy.corp:3128"},
        // Servers per scheme; "socks" serves the schemes without one of their own.
        {"http=h:1;https=s:2;ftp=f:3", "", "https", "feed.example", "http://s:2"},
        {"http=h:1;https=s:2", "", "http", "feed.example", "http://h:1"},
        {"HTTPS=s:2", "", "https", "feed.example", "http://s:2"},
        {"http=h:1", "", "https", "feed.example", nullptr},
        {"http=h:1;socks=k:1080", "", "https", "feed.example", "socks4://k:1080"},
        {"ftp=f:21; https=s:2 ", "", "https", "feed.example", "http://s:2"},
        // The bypass list: names with wildcards, ports and schemes ignored, case ignored.
        {"p:8080", "*.corp.example;localhost", "https", "feed.corp.example", nullptr},
        {"p:8080", "*.corp.example;localhost", "https", "corp.example", "http://p:8080"},
        {"p:8080", "*.corp.example;localhost", "https", "LOCALHOST", nullptr},
        {"p:8080", "10.*", "https", "10.1.2.3", nullptr},
        {"p:8080", "10.*", "https", "110.1.2.3", "http://p:8080"},
        {"p:8080", "https://feed.example:443", "https", "feed.example", nullptr},
        {"p:8080", "feed*.example", "https", "feed-eu.example", nullptr},
        {"p:8080", "  ;; feed.example ;", "https", "feed.example", nullptr},
        // "<local>": host names without a dot.
        {"p:8080", "<local>", "https", "intranet", nullptr},
        {"p:8080", "<local>", "https", "intranet.corp", "http://p:8080"},
        {"p:8080", "<local>", "https", "[::1]", "http://p:8080"},
        {"p:8080", "[::1]", "https", "[::1]", nullptr},
        {"p:8080", "", "https", "intranet", "http://p:8080"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.servers) + " | " + c.bypass + " | " + c.scheme + "://" + c.host);
        const auto picked = pick_system_proxy({c.servers, c.bypass}, c.scheme, c.host);
        if (c.proxy == nullptr) {
            EXPECT_FALSE(picked) << *picked;
        } else {
            ASSERT_TRUE(picked);
            EXPECT_EQ(*picked, c.proxy);
        }
    }
}

}  // namespace
}  // namespace vantil::net
