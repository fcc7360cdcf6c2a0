/*
 * Sends one GET for an update feed and sorts the result into a FeedReply outcome. The head
 * callback records the status and decides whether the body is wanted, the chunk callback collects
 * it, and the code after the call picks the outcome from what both left behind. A second function
 * words where a body came from, for error messages.
 */
#include "update/feed/feed_request.hpp"

#include <span>

#include "net/http_status.hpp"
#include "net/url.hpp"
#include "os/excerpt.hpp"
#include "update/transfer_limits.hpp"

namespace vantil::update {

FeedReply request_feed(const std::string& url, const RequestOptions& request,
                       const std::function<void(const std::string&)>& tell) {
    const auto say = [&](const std::string& line) {
        if (tell) tell(line);
    };
    FeedReply reply;
    // Moves `reply` out, so call it only in a return statement, after the other fields are set.
    const auto ended = [&](FeedReply::Outcome outcome, std::string text) {
        reply.outcome = outcome;
        reply.text = std::move(text);
        return std::move(reply);
    };

    net::ClientOptions options = https_client_options(request);
    options.body_limit = net::BodyLimit{kMaxFeedReplyBytes, "feed reply"};
    auto client = net::HttpsClient::create(options);
    if (!client) return ended(FeedReply::Outcome::CheckEnded, client.error());

    std::string body;
    // Set once a success head other than 204 has arrived. It later tells a failure in the middle
    // of the body, which ends the check, from a request that got no such answer.
    bool reading_body = false;
    std::string unasked_encoding;
    const auto head = client->get(
        url, request_headers(request, "application/json"),
        [&](const net::ResponseHead& h) {
            reply.status = h.status;
            // Only a release reply needs its body.
            reading_body = net::is_success(h.status) && h.status != 204;
            // No encoding is asked for, so an encoded body would only fail as JSON at byte 1.
            if (const auto encoding = net::unasked_content_encoding(h.headers); reading_body && encoding) {
                // Kept outside the callback because returning false only stops the transfer; the
                // reason is reported after the call.
                unasked_encoding = *encoding;
                return false;
            }
            if (const auto type = net::find_header(h.headers, "Content-Type"))
                reply.content_type = os::excerpt(*type, 128);
            return reading_body;
        },
        [&](std::span<const unsigned char> chunk) {
            body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            return true;
        });
    // Read before the outcome is chosen, so failed requests also carry the proxy they used.
    reply.proxy = client->proxy_used();
    say("connection: " + net::describe(reply.proxy));
    if (!head) {
        if (reading_body) return ended(FeedReply::Outcome::CheckEnded, head.error());
        say("request failed: " + head.error());
        return ended(FeedReply::Outcome::RequestFailed, head.error());
    }
    say("status " + std::to_string(head->status));
    // Must come before the Body return: the transfer was stopped at the head, so `body` is empty
    // here and would pass for a real reply.
    if (!unasked_encoding.empty())
        return ended(FeedReply::Outcome::CheckEnded,
                     "the feed reply is in the content encoding `" + unasked_encoding + "`, which was not asked for");
    if (head->status == 204) {
        say("no update offered (204)");
        return ended(FeedReply::Outcome::NoUpdate, {});
    }
    if (!net::is_success(head->status)) return ended(FeedReply::Outcome::Status, {});
    // Only a Body outcome fills in the URL, so describe_answer() suits no other outcome.
    reply.url = head->url;
    return ended(FeedReply::Outcome::Body, std::move(body));
}

std::string describe_answer(const FeedReply& reply, const std::string& asked_url) {
    std::string text = " (the answer came from `" + os::excerpt(net::redact_url(reply.url)) + "`";
    // Compares the full URLs; only the quoted one is redacted.
    if (reply.url != asked_url) text += " after redirects";
    text += reply.content_type ? ", as `" + *reply.content_type + "`" : ", with no Content-Type";
    return text + ")";
}

}  // namespace vantil::update
