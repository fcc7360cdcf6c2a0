#pragma once
// One HTTPS GET per client over libcurl (OpenSSL on Linux, Schannel on Windows). The client is
// built for one request and dropped afterwards; each hop of a redirect is a transfer on a handle
// of its own, and the client keeps what the hops share (TLS sessions, names looked up).

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/curl_handles.hpp"
#include "net/header_list.hpp"

namespace vantil::net {

// A server that accepts the connection and then says nothing, or drips a few bytes at a time,
// must cost a bounded time even when no overall time-out is set, while a slow link that keeps
// moving still finishes.
inline constexpr std::chrono::seconds kConnectTimeout{30};  // name lookup, TCP, TLS, proxy tunnel
struct LowSpeedLimit {
    long bytes_per_second = 1024;
    std::chrono::seconds stretch{60};  // below the rate for this long ends the transfer
};

// The most a body may hold; `what` names it in the messages ("feed reply", "package").
struct BodyLimit {
    std::uint64_t bytes = 0;
    std::string what;
};

struct ClientOptions {
    std::string user_agent{};
    // Overall request time-out; none when empty. A duration that rounds to zero still limits.
    std::optional<std::chrono::milliseconds> timeout{};
    std::optional<std::string> proxy{};  // every request goes through it, whatever NO_PROXY says
    bool no_proxy = false;               // no proxy at all, not even the environment's or the system's
    bool accept_invalid_certs = false;
    bool accept_invalid_hostnames = false;
    // Only https URLs, for the request and every redirect; off only with the insecure-transport flag.
    bool https_only = true;
    std::optional<BodyLimit> body_limit{};
    LowSpeedLimit low_speed{};
    std::chrono::milliseconds connect_timeout = kConnectTimeout;
    // Demo, tool and test builds only: a PEM file of trusted CAs (CURLOPT_CAINFO). The program
    // passes what its build compiled in, which is empty in the product.
    std::string trust_anchor{};
    // Credential headers (Authorization, Cookie, Proxy-Authorization) go only to the origin
    // (scheme, host, port) of this URL; to none when it is empty; when unset, to the first
    // request's.
    std::optional<std::string> credentials_origin{};
};

struct ResponseHead {
    long status = 0;
    HeaderList headers;  // of the final response, in the order received
    std::string url;     // where the final response came from, after redirects
};

// Which proxy a request went through, for the maker's diagnostics.
struct ProxyUse {
    // Exempted: the environment names a proxy, and its NO_PROXY list exempts the host.
    enum class Source { None, Explicit, Environment, System, Disabled, Exempted };
    Source source = Source::None;
    std::string url;  // credentials replaced by "***"; empty when no proxy was used
    // With the system's settings: which of them decided (the configuration script, or the manual
    // proxy and why the script did not), for System and for None.
    std::string detail{};
};
[[nodiscard]] std::string describe(const ProxyUse& proxy);

class HttpsClient {
  public:
    // Seen once per request, at the end of the final head (also when the body then fails):
    // return false to stop without reading the body.
    using OnHead = std::function<bool(const ResponseHead&)>;
    // Each body chunk as libcurl delivers it: return false to stop reading.
    using OnBody = std::function<bool(std::span<const unsigned char>)>;

    // A failure (library not usable, a proxy URL the client refuses) carries a description.
    static std::expected<HttpsClient, std::string> create(const ClientOptions& options);

    // Sends one GET with the given request headers. A transport failure carries libcurl's own
    // description (or this client's, for its own limits); a stop asked for by a callback is no
    // failure and returns the head.
    std::expected<ResponseHead, std::string> get(const std::string& url, const HeaderList& headers,
                                                 const OnHead& on_head, const OnBody& on_body);

    // The proxy the last get used or would have used.
    [[nodiscard]] const ProxyUse& proxy_used() const { return proxy_used_; }

  private:
    HttpsClient(CurlShare share, ClientOptions options) : share_(std::move(share)), options_(std::move(options)) {}
    CurlShare share_;
    ClientOptions options_;
    ProxyUse proxy_used_;
};

// The value of the first header with this name (compared without regard to case), if any.
[[nodiscard]] std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name);

}  // namespace vantil::net
