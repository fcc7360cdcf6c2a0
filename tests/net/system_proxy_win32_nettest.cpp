// The user's Internet settings as the proxy of requests that name none, written into the test
// prefix's registry as the system's settings dialog writes them, and restored afterwards.
// libcurl's header needs winsock2.h before windows.h.
#include <winsock2.h>

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/https_client.hpp"
#include "net/system_proxy.hpp"
#include "support/feed_server.hpp"

namespace vantil::net {
namespace {

constexpr const wchar_t* kConnections = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr const wchar_t* kValue = L"DefaultConnectionSettings";
constexpr DWORD kDirect = 0x1;
constexpr DWORD kManualProxy = 0x2;
constexpr DWORD kConfigScript = 0x4;

// The binary record the settings dialog keeps: a header, then the server list, the bypass list
// and the configuration-script URL, each as a length and its bytes.
std::vector<BYTE> connection_settings(DWORD flags, const std::string& servers, const std::string& bypass,
                                      const std::string& script) {
    std::vector<BYTE> out;
    const auto put_dword = [&](DWORD value) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
    };
    const auto put_text = [&](const std::string& text) {
        put_dword(static_cast<DWORD>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    };
    put_dword(0x46);  // the record's version
    put_dword(1);     // change counter
    put_dword(flags);
    put_text(servers);
    put_text(bypass);
    put_text(script);
    out.resize(out.size() + 32, 0);
    return out;
}

// Writes the user's settings for one test and puts back what was there before.
class ScopedInternetSettings {
  public:
    ScopedInternetSettings() {
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                                  nullptr),
                  ERROR_SUCCESS);
        DWORD size = 0;
        if (RegQueryValueExW(key_, kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
            previous_.emplace(size);
            RegQueryValueExW(key_, kValue, nullptr, nullptr, previous_->data(), &size);
        }
    }
    ScopedInternetSettings(const ScopedInternetSettings&) = delete;
    ScopedInternetSettings& operator=(const ScopedInternetSettings&) = delete;
    ~ScopedInternetSettings() {
        if (previous_) {
            RegSetValueExW(key_, kValue, 0, REG_BINARY, previous_->data(), static_cast<DWORD>(previous_->size()));
        } else {
            RegDeleteValueW(key_, kValue);
        }
        RegCloseKey(key_);
    }

    void write(DWORD flags, const std::string& servers, const std::string& bypass, const std::string& script = {}) {
        const auto record = connection_settings(flags, servers, bypass, script);
        ASSERT_EQ(RegSetValueExW(key_, kValue, 0, REG_BINARY, record.data(), static_cast<DWORD>(record.size())),
                  ERROR_SUCCESS);
    }

  private:
    HKEY key_ = nullptr;
    std::optional<std::vector<BYTE>> previous_;
};

std::string proxy_address() {
    return "127.0.0.1:" + std::to_string(test::feed_server().proxy);
}
// "feed.proxy.test" resolves nowhere; only the test proxy reaches it.
std::string proxied_url() {
    return "https://feed.proxy.test:" + std::to_string(test::feed_server().main) + "/status/200";
}

struct Fetched {
    std::expected<ResponseHead, std::string> head;
    ProxyUse proxy;
};

Fetched fetch(const std::string& url, ClientOptions options = {}) {
    options.user_agent = "vantil-updater/2.6.0";
    options.trust_anchor = test::test_ca();
    auto client = HttpsClient::create(options);
    if (!client) return {std::unexpected(client.error()), {}};
    auto head = client->get(url, {}, {}, {});
    return {std::move(head), client->proxy_used()};
}

void manual_proxy_carries_requests_not_bypassed() {
    for (const char* name : {"https_proxy=", "HTTPS_PROXY=", "all_proxy=", "ALL_PROXY="}) _putenv(name);
    ScopedInternetSettings settings;
    // Other tests in this prefix may run meanwhile: their loopback hosts stay on the bypass list.
    settings.write(kManualProxy, proxy_address(), "localhost;127.0.0.1;<local>");

    const auto read = read_system_proxy_settings();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->servers, proxy_address());
    EXPECT_EQ(read->bypass, "localhost;127.0.0.1;<local>");

    const auto proxied = fetch(proxied_url());
    ASSERT_TRUE(proxied.head) << proxied.head.error();
    EXPECT_EQ(proxied.head->status, 200);
    EXPECT_EQ(proxied.proxy.source, ProxyUse::Source::System);
    EXPECT_EQ(proxied.proxy.url, "http://" + proxy_address());

    const auto bypassed = fetch(test::https_url("/status/200"));
    ASSERT_TRUE(bypassed.head) << bypassed.head.error();
    EXPECT_EQ(bypassed.proxy.source, ProxyUse::Source::None);

    // Each hop of a redirect is sent as its own URL calls for: from a bypassed host to one only the
    // proxy reaches, and back.
    const auto hopped = fetch(test::https_url("/goto/" + test::b64url(proxied_url())));
    ASSERT_TRUE(hopped.head) << hopped.head.error();
    EXPECT_EQ(hopped.head->status, 200);
    EXPECT_EQ(hopped.proxy.source, ProxyUse::Source::System);
    const std::string back = "https://feed.proxy.test:" + std::to_string(test::feed_server().main) + "/goto/" +
                             test::b64url(test::https_url("/status/200"));
    const auto returned = fetch(back);
    ASSERT_TRUE(returned.head) << returned.head.error();
    EXPECT_EQ(returned.head->status, 200);
    EXPECT_EQ(returned.proxy.source, ProxyUse::Source::None);

    // The no-proxy flag means no proxy at all, the system's included; a given proxy wins over it.
    ClientOptions off;
    off.no_proxy = true;
    EXPECT_FALSE(fetch(proxied_url(), off).head);
    ClientOptions given;
    given.proxy = "http://127.0.0.1:1";
    const auto unreachable = fetch(proxied_url(), given);
    ASSERT_FALSE(unreachable.head);
    EXPECT_EQ(unreachable.proxy.source, ProxyUse::Source::Explicit);

    // A per-scheme list without an https server sends https requests direct.
    settings.write(kManualProxy, "http=" + proxy_address(), "");
    EXPECT_FALSE(fetch(proxied_url()).head);
}

// The server list's documented forms and the loopback names' implicit bypass, as the user's
// settings hold them.
void documented_forms_of_the_lists() {
    for (const char* name : {"https_proxy=", "HTTPS_PROXY=", "all_proxy=", "ALL_PROXY="}) _putenv(name);
    ScopedInternetSettings settings;
    // The loopback names go direct with no bypass list at all; nobody answers on the proxy's port.
    settings.write(kManualProxy, "127.0.0.1:1", "");
    const auto direct = fetch(test::https_url("/status/200"));
    ASSERT_TRUE(direct.head) << direct.head.error();
    EXPECT_EQ(direct.proxy.source, ProxyUse::Source::None);
    // Schannel matches the test certificate's DNS names only, so the address goes without that check.
    ClientOptions by_address;
    by_address.accept_invalid_hostnames = true;
    const auto address =
        fetch("https://127.0.0.1:" + std::to_string(test::feed_server().main) + "/status/200", by_address);
    ASSERT_TRUE(address.head) << address.head.error();
    EXPECT_EQ(address.proxy.source, ProxyUse::Source::None);

    // An entry without "scheme=" serves https when only http has an entry of its own.
    settings.write(kManualProxy, "http=127.0.0.1:1 " + proxy_address(), "");
    const auto shared = fetch(proxied_url());
    ASSERT_TRUE(shared.head) << shared.head.error();
    EXPECT_EQ(shared.proxy.url, "http://" + proxy_address());

    // "https://" before the server names what is proxied: the proxy itself speaks plain HTTP.
    settings.write(kManualProxy, "https=https://" + proxy_address(), "");
    const auto plain = fetch(proxied_url());
    ASSERT_TRUE(plain.head) << plain.head.error();
    EXPECT_EQ(plain.head->status, 200);
    EXPECT_EQ(plain.proxy.url, "http://" + proxy_address());
}

void configuration_script_decides_per_url() {
    for (const char* name : {"https_proxy=", "HTTPS_PROXY=", "all_proxy=", "ALL_PROXY="}) _putenv(name);
    const std::string pac =
        "function FindProxyForURL(url, host) {\n"
        "  if (host == \"feed.proxy.test\") return \"PROXY " +
        proxy_address() + "\";\n  return \"DIRECT\";\n}\n";
    const std::string script = "http://127.0.0.1:" + std::to_string(test::feed_server().plain) + "/body/" +
                               test::b64url(pac) + "?type=application/x-ns-proxy-autoconfig";
    ScopedInternetSettings settings;
    // The script wins over a manual proxy nobody answers on.
    settings.write(kConfigScript | kManualProxy, "127.0.0.1:1", "localhost;127.0.0.1", script);
    const auto read = read_system_proxy_settings();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->auto_config_url, script);

    const auto proxied = fetch(proxied_url());
    ASSERT_TRUE(proxied.head) << proxied.head.error();
    EXPECT_EQ(proxied.proxy.source, ProxyUse::Source::System);
    EXPECT_EQ(proxied.proxy.url, "http://" + proxy_address());
    EXPECT_EQ(describe(proxied.proxy), "proxy http://" + proxy_address() +
                                           " (from the system's Internet settings; the configuration script decided)");
    const auto direct = fetch(test::https_url("/status/200"));
    ASSERT_TRUE(direct.head) << direct.head.error();
    EXPECT_EQ(direct.proxy.source, ProxyUse::Source::None);
    EXPECT_EQ(describe(direct.proxy), "no proxy (the configuration script said DIRECT)");

    // A script that cannot be fetched leaves the manual settings in charge, and the report says so.
    const std::string missing = "http://127.0.0.1:" + std::to_string(test::feed_server().plain) + "/status/404";
    settings.write(kConfigScript | kManualProxy, proxy_address(), "localhost;127.0.0.1", missing);
    const auto fallback = fetch(proxied_url());
    ASSERT_TRUE(fallback.head) << fallback.head.error();
    EXPECT_EQ(fallback.proxy.url, "http://" + proxy_address());
    const std::string said = describe(fallback.proxy);
    EXPECT_TRUE(said.starts_with("proxy http://" + proxy_address() +
                                 " (from the system's Internet settings; the configuration script `" + missing +
                                 "` could not be fetched or run (WinHTTP error "))
        << said;
    EXPECT_TRUE(said.ends_with("); the manual proxy decided)")) << said;
}

void switched_off_or_absent_settings_are_no_proxy() {
    ScopedInternetSettings settings;
    settings.write(kDirect, proxy_address(), "");
    EXPECT_FALSE(read_system_proxy_settings());
    settings.write(kDirect | kManualProxy, "", "");
    EXPECT_FALSE(read_system_proxy_settings());
}

// One test, so that no two parts write the prefix's settings at once.
TEST(SystemProxy, InternetSettingsOfTheUser) {
    {
        SCOPED_TRACE("manual proxy");
        manual_proxy_carries_requests_not_bypassed();
    }
    {
        SCOPED_TRACE("documented forms");
        documented_forms_of_the_lists();
    }
    {
        SCOPED_TRACE("configuration script");
        configuration_script_decides_per_url();
    }
    {
        SCOPED_TRACE("switched off");
        switched_off_or_absent_settings_are_no_proxy();
    }
}

}  // namespace
}  // namespace vantil::net
