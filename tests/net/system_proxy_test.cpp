// The rules that turn the system's proxy settings into a proxy for one request.
#include <cstdint>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "net/system_proxy.hpp"

namespace vantil::net {
namespace {

// These tests pin down how a server list and a bypass list become a proxy URL for one request, or
// none. The first four tests each hold a table whose rows go through `expect_picks`, which makes
// one `pick_system_proxy` call per row and compares the answer. The last test calls
// `first_proxy_in_list`, which takes a server list alone, with no scheme, host or bypass list to
// weigh. The settings come from the rows as plain strings, so rows can be added or reordered
// freely.
struct PickCase {
    const char* servers;
    // Entries are divided by semicolons or whitespace. An empty list still leaves the loopback
    // names direct.
    const char* bypass;
    const char* scheme;
    // An IPv6 address keeps its brackets, as in a URL.
    const char* host;
    const char* proxy;  // nullptr: direct
    // The port of the request, not of the proxy. It stands last with a default so that rows can
    // leave it out; an "http" row that does so still asks for port 443.
    std::uint16_t port = 443;
};

void expect_picks(std::span<const PickCase> cases) {
    for (const auto& c : cases) {
        // A failure is reported at a line of this helper, the same for every row, so the trace is
        // what identifies the row.
        SCOPED_TRACE(std::string(c.servers) + " | " + c.bypass + " | " + c.scheme + "://" + c.host + ":" +
                     std::to_string(c.port));
        const auto picked = pick_system_proxy({c.servers, c.bypass}, c.scheme, c.host, c.port);
        // Null has to be sorted out before the comparison below, because comparing a `std::string`
        // with a null pointer is undefined.
        if (c.proxy == nullptr) {
            // The dereference runs only when the expectation fails, which is when `picked` holds a
            // value.
            EXPECT_FALSE(picked) << *picked;
        } else {
            // Stops before an empty result is dereferenced. It returns from this helper, so the
            // remaining rows of the table are not run.
            ASSERT_TRUE(picked);
            EXPECT_EQ(*picked, c.proxy);
        }
    }
}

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
        // The bypass list: names with wildcards, a scheme or port matching the request, case ignored.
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
        {"p:8080", "<local>;<-loopback>", "https", "[::1]", "http://p:8080"},
        {"p:8080", "[::1]", "https", "[::1]", nullptr},
        {"p:8080", "", "https", "intranet", "http://p:8080"},
        {"p:8080", "<LOCAL>", "https", "Intranet", nullptr},
    };
    expect_picks(cases);
}

// "<-loopback>" takes back only the implicit bypass; the other entries still apply. "<local>" then
// covers "localhost" but not "[::1]", although that has no dot either.
TEST(PickSystemProxy, LoopbackGoesDirectUnlessTheListSaysOtherwise) {
    const PickCase cases[] = {
        {"p:8080", "", "https", "localhost", nullptr},
        {"p:8080", "", "https", "LocalHost", nullptr},
        {"p:8080", "", "http", "loopback", nullptr, 80},
        {"p:8080", "", "https", "127.0.0.1", nullptr},
        {"p:8080", "", "https", "[::1]", nullptr},
        {"p:8080", "feed.example", "https", "127.0.0.1", nullptr},
        {"p:8080", "<-loopback>", "https", "localhost", "http://p:8080"},
        {"p:8080", "<-Loopback>;feed.example", "https", "127.0.0.1", "http://p:8080"},
        {"p:8080", "<-loopback> <local>", "https", "[::1]", "http://p:8080"},
        // "<local>" still covers the dotless name when the loopback names are taken back.
        {"p:8080", "<-loopback>;<local>", "https", "localhost", nullptr},
        // Only these names: other addresses of the loopback range are named in the list if wanted.
        {"p:8080", "", "https", "127.0.0.2", "http://p:8080"},
        {"p:8080", "", "https", "localhost.example", "http://p:8080"},
    };
    expect_picks(cases);
}

// The order of choice is the request's own scheme, then an entry without a scheme, then "socks";
// among equals the first wins. Unusable entries are passed over one by one: with "https=s:0
// https=s:99999 https=s:x b:2" the ports are zero, too large and not a number, so b:2 is chosen.
TEST(PickSystemProxy, ServerEntriesAsTheSystemReadsThem) {
    const PickCase cases[] = {
        // An entry without "scheme=" serves every scheme without an entry of its own, wherever it stands.
        {"http=a:1 b:2", "", "https", "feed.example", "http://b:2"},
        {"http=a:1 b:2", "", "http", "feed.example", "http://a:1", 80},
        {"b:2;http=a:1", "", "http", "feed.example", "http://a:1", 80},
        {"b:2\thttps=s:3", "", "https", "feed.example", "http://s:3"},
        {"socks=k:1 b:2", "", "https", "feed.example", "http://b:2"},
        {"b:2 c:3", "", "https", "feed.example", "http://b:2"},
        {"https=s:1;https=t:2", "", "https", "feed.example", "http://s:1"},
        // The scheme before the host names what is proxied: the proxy is always spoken to in plain HTTP.
        {"https=https://p:99", "", "https", "feed.example", "http://p:99"},
        {"HTTPS=HTTPS://P:99", "", "https", "feed.example", "http://p:99"},
        {"https://p:99", "", "https", "feed.example", "http://p:99"},
        {"http=http://p:99/", "", "http", "feed.example", "http://p:99", 80},
        {"socks=socks://k:1081", "", "https", "feed.example", "socks4://k:1081"},
        // Without a port: 80, and 1080 for SOCKS.
        {"p", "", "https", "feed.example", "http://p:80"},
        {"https=p", "", "https", "feed.example", "http://p:80"},
        {"https=https://p", "", "https", "feed.example", "http://p:80"},
        {"p:", "", "https", "feed.example", "http://p:80"},
        {"socks=k", "", "https", "feed.example", "socks4://k:1080"},
        {"[fd00::5]:3128", "", "https", "feed.example", "http://[fd00::5]:3128"},
        {"[FD00::5]", "", "https", "feed.example", "http://[fd00::5]:80"},
        // Entries that name no usable server count as absent.
        {"https=;b:2", "", "https", "feed.example", "http://b:2"},
        {"https=u:pw@s:1 b:2", "", "https", "feed.example", "http://b:2"},
        {"https=s:0 https=s:99999 https=s:x b:2", "", "https", "feed.example", "http://b:2"},
        {"s/x", "", "https", "feed.example", nullptr},
        {"fd00::5", "", "https", "feed.example", nullptr},
        {"[fd00::5", "", "https", "feed.example", nullptr},
        {"=p:1", "", "https", "feed.example", nullptr},
    };
    expect_picks(cases);
}

// Scheme, host and port must all match where an entry gives them, and a part left out matches
// whatever the request has. An unreadable port such as ":x" makes the entry match nothing, rather
// than being ignored. In "f*d.exa*" the stars stand for "ee" and "mple".
TEST(PickSystemProxy, BypassEntriesWithSchemesPortsAndWildcards) {
    const PickCase cases[] = {
        {"p:8080", "feed.example:8443", "https", "feed.example", "http://p:8080"},
        {"p:8080", "feed.example:8443", "https", "feed.example", nullptr, 8443},
        {"p:8080", "feed.example:*", "https", "feed.example", nullptr, 8443},
        {"p:8080", "*:8443", "https", "other.example", nullptr, 8443},
        {"p:8080", "feed.example:x", "https", "feed.example", "http://p:8080"},
        {"p:8080", "http://feed.example", "https", "feed.example", "http://p:8080"},
        {"p:8080", "http://feed.example", "http", "feed.example", nullptr, 80},
        {"p:8080", "HTTPS://FEED.Example", "https", "feed.example", nullptr},
        {"p:8080", "https://*.example:443", "https", "feed.example", nullptr},
        {"p:8080", "[fd00::5]", "https", "[fd00::5]", nullptr},
        {"p:8080", "[FD00::5]:443", "https", "[fd00::5]", nullptr},
        {"p:8080", "[fd00::5]:80", "https", "[fd00::5]", "http://p:8080"},
        {"p:8080", "*.example\tother.test\n", "https", "other.test", nullptr},
        {"p:8080", "f*d.exa*", "https", "FEED.EXAMPLE", nullptr},
    };
    expect_picks(cases);
}

TEST(FirstProxyInList, TheFirstUsableServerSpokenToInPlainHttp) {
    EXPECT_EQ(first_proxy_in_list("a:1;b:2"), "http://a:1");
    EXPECT_EQ(first_proxy_in_list(" ; https://p"), "http://p:80");
    EXPECT_EQ(first_proxy_in_list("https=s:1"), "http://s:1");
    // Position decides here: the SOCKS server wins because it comes first, whereas
    // `pick_system_proxy` prefers b:2 in "socks=k:1 b:2".
    EXPECT_EQ(first_proxy_in_list("SOCKS=k b:2"), "socks4://k:1080");
    EXPECT_EQ(first_proxy_in_list(""), std::nullopt);
    // An entry with user information is unusable, and no other is left to fall back on.
    EXPECT_EQ(first_proxy_in_list("u@p:1"), std::nullopt);
}

}  // namespace
}  // namespace vantil::net
