#pragma once
// How the updater's requests go out, the feed's and the package download's alike: the feed client
// fills these from its settings, the offer carries them, and the download asks the same way.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "net/header_list.hpp"
#include "net/https_client.hpp"

namespace vantil::update {

// The product token of the update component, sent as User-Agent on every request.
inline constexpr std::string_view kUpdaterUserAgent = "vantil-updater/2.6.0";

struct RequestOptions {
    net::HeaderList headers{};  // the registration's extra headers, without a request's own Accept
    std::optional<std::chrono::milliseconds> timeout{};
    std::optional<std::string> proxy{};
    bool no_proxy = false;
    bool accept_invalid_certs = false;      // dangerousAcceptInvalidCerts
    bool accept_invalid_hostnames = false;  // dangerousAcceptInvalidHostnames
    // dangerousInsecureTransportProtocol: without it every request and redirect stays on https
    // (the signature protects the package bytes, not the headers or the user's privacy).
    bool insecure_transport = false;
    // Demo and test builds only: one more trusted CA (PEM file); empty in the product.
    std::string extra_trust_anchor{};
    // Set once the feed was read: the URL it was finally read from when that is on the origin the
    // credential headers were sent to, else empty. The package download sends them only to that
    // origin: a host the feed's redirects were refused them by gets them no more for the package.
    std::optional<std::string> credentials_origin{};
};

// The options of the HTTPS client built for one such request.
[[nodiscard]] net::ClientOptions https_client_options(const RequestOptions& request);

// The request headers: the extra ones, plus Accept: `accept` unless they name an Accept already
// (names compare without regard to case).
[[nodiscard]] net::HeaderList request_headers(const RequestOptions& request, std::string_view accept);

}  // namespace vantil::update
