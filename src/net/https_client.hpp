#pragma once
// One HTTPS GET per client over libcurl (OpenSSL on Linux, Schannel on Windows). The client owns
// its handle; it is built for one request and dropped afterwards.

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

struct ClientOptions {
    std::string user_agent;
    std::optional<std::chrono::milliseconds> timeout;  // overall request time-out; none when empty
    std::optional<std::string> proxy;                  // every request goes through it
    bool no_proxy = false;                             // no proxy at all, not even the environment's
    bool accept_invalid_certs = false;
    bool accept_invalid_hostnames = false;
    // Demo, tool and test builds only: a PEM file of trusted CAs (CURLOPT_CAINFO). The program
    // passes what its build compiled in, which is empty in the product.
    std::string trust_anchor;
};

struct ResponseHead {
    long status = 0;
    HeaderList headers;  // of the final response, in the order received
};

class HttpsClient {
  public:
    // Seen once per request, before any body byte (also when the body then fails): return false to
    // stop without reading the body.
    using OnHead = std::function<bool(const ResponseHead&)>;
    // Each body chunk as libcurl delivers it: return false to stop reading.
    using OnBody = std::function<bool(std::span<const unsigned char>)>;

    // A failure (library not usable, a proxy URL the client refuses) carries a description.
    static std::expected<HttpsClient, std::string> create(const ClientOptions& options);

    // Sends one GET with the given request headers. A transport failure carries libcurl's own
    // description; a stop asked for by a callback is no failure and returns the head.
    std::expected<ResponseHead, std::string> get(const std::string& url, const HeaderList& headers,
                                                 const OnHead& on_head, const OnBody& on_body);

  private:
    HttpsClient(CurlEasy handle, ClientOptions options) : handle_(std::move(handle)), options_(std::move(options)) {}
    CurlEasy handle_;
    ClientOptions options_;
};

// The value of the first header with this name (compared without regard to case), if any.
[[nodiscard]] std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name);

}  // namespace vantil::net
