#pragma once
// One GET of one feed URL, as the program asks it: the request's headers (Accept:
// application/json) and TLS settings, the feed reply's size limit, and a body read only for a
// success other than 204, in no content encoding but "identity". The feed client asks each
// endpoint this way, and the maker's tool asks the URL it lints the same way.

#include <functional>
#include <optional>
#include <string>

#include "net/https_client.hpp"
#include "update/request_options.hpp"

namespace vantil::update {

struct FeedReply {
    enum class Outcome {
        RequestFailed,  // no usable response (connection, TLS, proxy, time-out, redirects)
        CheckEnded,     // a success reply whose body could not be read: no other endpoint helps
        Status,         // a final status outside 200 to 299
        NoUpdate,       // 204
        Body,           // a success reply with its body
    };
    Outcome outcome = Outcome::RequestFailed;
    std::optional<long> status;               // the final status, when a response head came
    net::ProxyUse proxy;                      // the proxy the request went through, if any
    std::string text;                         // Body: the body; RequestFailed and CheckEnded: the error's text
    std::string url;                          // Body: where the final answer came from, after redirects
    std::optional<std::string> content_type;  // Body: the answer's Content-Type, cut for messages
};

// For a body that is no JSON: where the answer came from and as what, after the parser's
// message, e.g. " (the answer came from `URL` after redirects, as `text/html`)". A sign-in page
// that a redirect led to reads "parse error at line 1" otherwise.
[[nodiscard]] std::string describe_answer(const FeedReply& reply, const std::string& asked_url);

// `tell` (may be empty) hears the steps: the connection, the status, a failed request, a 204.
[[nodiscard]] FeedReply request_feed(const std::string& url, const RequestOptions& request,
                                     const std::function<void(const std::string&)>& tell = {});

}  // namespace vantil::update
