// The choice of the system's proxy for one request, from the Internet settings' server and bypass
// lists. Input: lines "servers", "bypass", "scheme", "host", "port" (later ones may be missing).
// Properties: nothing thrown; the loopback names go direct unless the bypass list takes them back
// with "<-loopback>"; a chosen proxy is a URL that parses, spoken to in plain HTTP (SOCKS only
// when the server list has a "socks" entry), never over TLS; "*" bypasses everything; the choice
// does not depend on ASCII case.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "net/system_proxy.hpp"
#include "net/url.hpp"

using namespace vantil;

namespace {

// Only ASCII letters change; other bytes, including those of multi-byte characters, stay as they
// are.
std::string with_case(std::string_view text, bool upper) {
    std::string out(text);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Splits at most four times, so the fifth piece keeps whatever is left, newlines included. The
// result has at least one element: empty text gives one empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (out.size() < 4) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) break;
        out.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    out.push_back(text);
    return out;
}

// Reads only the first five characters and skips those that are not digits, so "8a0b80" gives 808.
// Five digits reach 99999 at most, which cannot overflow value; zero or anything above 65535, such
// as "70000", becomes 443.
std::uint16_t port_of(std::string_view text) {
    unsigned value = 0;
    for (const char c : text.substr(0, 5))
        if (c >= '0' && c <= '9') value = value * 10 + static_cast<unsigned>(c - '0');
    return value == 0 || value > 65535 ? 443 : static_cast<std::uint16_t>(value);
}

std::string describe(const net::SystemProxySettings& s, std::string_view scheme, std::string_view host,
                     std::uint16_t port, const std::optional<std::string>& picked) {
    return "servers=" + s.servers + " | bypass=" + s.bypass + " | " + std::string(scheme) + "://" + std::string(host) +
           ":" + std::to_string(port) + " -> " + picked.value_or("direct");
}

// No proxy means a direct connection and passes. The detail text is built by the caller, so a
// failure shows the settings behind the choice.
void check_proxy_url(const std::optional<std::string>& picked, bool socks_allowed, const std::string& detail) {
    if (!picked) return;
    const auto url = net::parse_absolute_url(*picked);
    fuzz::require(url.has_value() && !url->host.empty(), "a chosen proxy is a URL with a host", detail);
    fuzz::require(url->scheme == "http" || (socks_allowed && url->scheme == "socks4"),
                  "a chosen proxy is spoken to in plain HTTP, or SOCKS when a socks entry asks for it", detail);
}

void check(std::string_view text) {
    const auto lines = lines_of(text);
    // The fallback stands in for a missing line only. A line that is present but empty is used as
    // it is: "a\nb\n" gives an empty scheme, not "https".
    const auto field = [&](std::size_t i, std::string_view fallback) { return i < lines.size() ? lines[i] : fallback; };
    const net::SystemProxySettings settings{std::string(field(0, "")), std::string(field(1, ""))};
    const std::string_view scheme = field(2, "https");
    const std::string_view host = field(3, "feed.example");
    const std::uint16_t port = port_of(field(4, ""));

    const auto picked = net::pick_system_proxy(settings, scheme, host, port);
    const std::string detail = describe(settings, scheme, host, port, picked);
    // A plain substring search over the lowered list: "socks" anywhere in it, even inside a host
    // name, permits a socks4 result.
    const bool socks_named = with_case(settings.servers, false).find("socks") != std::string::npos;
    check_proxy_url(picked, socks_named, detail);
    // The same URL rules apply to the proxy taken from the server list alone, without scheme, host
    // or bypass list.
    check_proxy_url(net::first_proxy_in_list(settings.servers), socks_named, "first of " + settings.servers);

    // Servers, bypass list, scheme and host are all recased together, once to lower and once to
    // upper. The whole optional is compared, so both the decision to go direct and the exact URL
    // text must match.
    for (const bool upper : {false, true}) {
        const net::SystemProxySettings recased{with_case(settings.servers, upper), with_case(settings.bypass, upper)};
        const auto again = net::pick_system_proxy(recased, with_case(scheme, upper), with_case(host, upper), port);
        fuzz::require(again == picked, "the choice does not depend on case",
                      detail + "  recased: " + again.value_or("direct"));
    }

    // The marker is sought in the lowered bypass list because its case must not matter. When it is
    // present, the loopback names may go either way and the loop is skipped.
    const bool loopback_taken_back = with_case(settings.bypass, false).find("<-loopback>") != std::string::npos;
    if (!loopback_taken_back) {
        // Only the host is replaced; the input's servers, bypass list, scheme and port stay, so
        // none of them may send a loopback name to a proxy.
        for (const std::string_view name : {"localhost", "LocalHost", "loopback", "127.0.0.1", "[::1]"}) {
            const auto loopback = net::pick_system_proxy(settings, scheme, name, port);
            fuzz::require(!loopback, "a loopback name goes direct without <-loopback>",
                          describe(settings, scheme, name, port, loopback));
        }
    }

    // The star is appended behind the input's own entries and has to win from the last place, even
    // after "<-loopback>". An empty bypass list becomes ";*", which begins with an empty entry.
    const net::SystemProxySettings everything{settings.servers, settings.bypass + ";*"};
    fuzz::require(!net::pick_system_proxy(everything, scheme, host, port), "\"*\" bypasses every host", detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exception of whatever type turns into a failed property with its own message.
    try {
        check(fuzz::text_of(data, size));
    } catch (...) {
        fuzz::require(false, "choosing the system proxy throws nothing");
    }
    return 0;
}
