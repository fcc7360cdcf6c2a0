/*
 * Turns the updater's shared request options into the HTTPS client's settings and the header list
 * for one request.
 */
#include "update/request_options.hpp"

namespace vantil::update {

net::ClientOptions https_client_options(const RequestOptions& request) {
    // https_only is the inverse of insecure_transport, so default options give an https-only
    // client.
    return {
        .user_agent = std::string(kUpdaterUserAgent),
        .timeout = request.timeout,
        .proxy = request.proxy,
        .no_proxy = request.no_proxy,
        .accept_invalid_certs = request.accept_invalid_certs,
        .accept_invalid_hostnames = request.accept_invalid_hostnames,
        .https_only = !request.insecure_transport,
        .trust_anchor = request.extra_trust_anchor,
        .credentials_origin = request.credentials_origin,
    };
}

net::HeaderList request_headers(const RequestOptions& request, std::string_view accept) {
    net::HeaderList headers = request.headers;
    // An Accept among the extra headers wins; the caller's value only fills the gap.
    if (!net::has_header(headers, "Accept")) headers.push_back({"Accept", std::string(accept)});
    return headers;
}

}  // namespace vantil::update
