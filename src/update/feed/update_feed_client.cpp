/*
 * Builds an update client from the caller's options, then checks for an update by asking the
 * configured endpoints in order for a release document. create settles the endpoints, version
 * rule, rollout bucket and request options; check and fetch_release are const and read them. check
 * fixes the package kind, fetch_release fills in, requests and parses, and select_offer decides
 * whether the release becomes an offer. Results have two layers: an error means the check failed,
 * an empty optional means there is nothing to install. Progress goes to the observer as text and
 * to the endpoint callback as one report per endpoint tried.
 */
#include "update/feed/update_feed_client.hpp"

#include <span>
#include <utility>

#include "net/url.hpp"
#include "os/excerpt.hpp"
#include "os/executable_path.hpp"
#include "os/machine_id.hpp"
#include "update/feed/feed_request.hpp"

namespace vantil::update {
namespace {

// `from` must not be empty, or the search would match at every position.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Continuing after the inserted text keeps the loop finite even when `to` itself contains
        // `from`.
        pos += to.size();
    }
}

using Variable = std::pair<std::string_view, std::string_view>;  // name, value

// "{{name}}" in an endpoint, in the URL parser's percent-encoded form first, then as typed.
std::string fill_variables(std::string url, std::span<const Variable> variables) {
    // Names match exactly, and a placeholder with an unknown name stays in the URL. With target
    // "windows" and arch "x86_64", "%7B%7Btarget%7D%7D/{{arch}}" becomes "windows/{{arch}}" in the
    // first pass and "windows/x86_64" in the second.
    for (const auto& [open, close] : {Variable{"%7B%7B", "%7D%7D"}, Variable{"{{", "}}"}}) {
        for (const auto& [name, value] : variables)
            replace_all(url, std::string(open) + std::string(name) + std::string(close), value);
    }
    return url;
}

}  // namespace

// Percent-encodes control bytes, "+" and everything from 0x7F up, byte by byte; other characters
// pass unchanged. Build metadata is the usual case: "+" is 0x2B, so "1.2.0+5" becomes "1.2.0%2B5".
std::string encode_version_for_url(std::string_view version_text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : version_text) {
        // Where plain char is signed, a byte from 0x80 up would be negative and index kHex out of
        // bounds.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x1F || byte == '+' || byte >= 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string_view outcome_name(EndpointReport::Outcome outcome) {
    using Outcome = EndpointReport::Outcome;
    switch (outcome) {
        case Outcome::InvalidUrl:
            return "invalid-url";
        case Outcome::RequestFailed:
            return "request-failed";
        case Outcome::CheckEnded:
            return "check-ended";
        case Outcome::Status:
            return "status";
        case Outcome::NoUpdate:
            return "no-update";
        case Outcome::DocumentRefused:
            return "document-refused";
        case Outcome::Release:
            return "release";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new outcome is not handled.
    return "request-failed";
}

Result<UpdateFeedClient> UpdateFeedClient::create(FeedClientOptions options) {
    // A reference into `options`: the moves further down take other members, so the settings stay
    // readable to the end.
    const UpdateSettings& settings = options.settings;
    if (settings.endpoints.empty()) return fail(ErrorKind::NoEndpoints, "Updater does not have any endpoints set.");
    UpdateFeedClient client;
    client.endpoints_ = settings.endpoints;
    client.current_version_ = options.current_version;
    client.build_.target_registered = options.registration.target.has_value();
    if (options.registration.target) client.build_.target = *options.registration.target;
    if (options.arch) client.build_.arch = *options.arch;
    client.forced_kind_ = options.package_kind;
    client.request_ = {
        .headers = options.registration.headers,
        .timeout = options.timeout,
        .proxy = options.proxy,
        .no_proxy = options.no_proxy,
        .accept_invalid_certs = settings.dangerous_accept_invalid_certs,
        .accept_invalid_hostnames = settings.dangerous_accept_invalid_hostnames,
        .insecure_transport = settings.dangerous_insecure_transport_protocol,
        .extra_trust_anchor = std::move(options.extra_trust_anchor),
    };

    auto exe = os::executable_path();
    if (!exe) return fail(ErrorKind::Io, exe.error());
    client.executable_dir_ = exe->parent_path();
    // A path without a directory part, such as "app.exe", has an empty parent.
    if (client.executable_dir_.empty())
        return fail(ErrorKind::ExtractPath, "Failed to determine updater package extract path.");

    // A registered rule replaces the settings' rule entirely, so allow_downgrades then has no
    // effect.
    client.version_rule_ = options.registration.version_rule ? std::move(options.registration.version_rule)
                                                             : default_version_rule(settings.allow_downgrades);
    // The machine identifier is the operating system's: no state of ours keeps the bucket.
    client.rollout_bucket_ =
        options.rollout_bucket ? *options.rollout_bucket : rollout_bucket(options.product_identifier, os::machine_id());
    client.observer_ = std::move(options.observer);
    client.on_endpoint_ = std::move(options.on_endpoint);
    return client;
}

void UpdateFeedClient::tell(const std::string& line) const {
    if (observer_) observer_(line);
}

Result<std::optional<UpdateOffer>> UpdateFeedClient::check() const {
    OfferQuery query{.build = build_,
                     .current_version = current_version_,
                     .version_rule = version_rule_,
                     .rollout_bucket = rollout_bucket_};
    // Settled anew for each check, in the local query, so the URL's bundle_type and the platform
    // keys come from the same kind.
    query.build.kind = forced_kind_ ? *forced_kind_ : current_package_kind();
    auto fetched = fetch_release(query.build);
    if (!fetched) return std::unexpected(fetched.error());
    if (!*fetched) return std::nullopt;
    const UpdateManifest& release = (*fetched)->manifest;

    auto offer = select_offer(release, query);
    if (!offer) return std::unexpected(offer.error());
    if (!*offer) {
        // select_offer does not say why it declined, so the version rule is asked again: if it
        // accepts the release, the rollout was the reason. At 20 percent, for example, bucket 57
        // is left out because 57 is not below 20.
        if (!version_rule_(current_version_, release.version)) {
            tell("release " + release.version.text() + " is not offered while " + current_version_.text() + " runs");
        } else {
            tell("release " + release.version.text() + " is rolled out to " + std::to_string(release.rollout.percent) +
                 " % of installations, not to bucket " + std::to_string(rollout_bucket_) +
                 (release.rollout.problem ? " (" + *release.rollout.problem + ")" : ""));
        }
        return std::nullopt;
    }
    // select_offer leaves the document and request to be filled in here. The shared request
    // options are copied first, since assigning them after credentials_origin would overwrite it.
    tell("offering " + (*offer)->version + " from platform key " + (*offer)->platform_key);
    (*offer)->release_document = std::move((*fetched)->document.value);
    (*offer)->request = request_;
    (*offer)->request.credentials_origin = std::move((*fetched)->credentials_origin);
    return offer;
}

// A failed request, a status outside 200 to 299 or a refused document moves on to the next
// endpoint. An invalid URL, an unreadable or non-JSON body, a 204 or a readable release document
// ends the loop at once.
Result<std::optional<UpdateFeedClient::FetchedRelease>> UpdateFeedClient::fetch_release(const BuildQuery& build) const {
    // Needs a name of its own: the variables hold views, which would dangle if they pointed into a
    // temporary.
    const std::string version_text = encode_version_for_url(current_version_.text());
    const Variable variables[] = {{"current_version", version_text},
                                  {"target", build.target},
                                  {"arch", build.arch},
                                  {"bundle_type", package_kind_name(build.kind)}};
    // Holds the latest failed request or refused document; a plain status leaves it untouched. A
    // time-out followed by a 404 therefore returns the time-out, while 404s alone end in
    // ReleaseNotFound.
    std::optional<UpdateError> last_error;

    for (const auto& endpoint : endpoints_) {
        const std::string url = fill_variables(endpoint, variables);
        EndpointReport report;
        // Every way out of this endpoint tells what it answered, then returns or goes on.
        const auto told = [&](EndpointReport::Outcome outcome, std::string message) {
            report.outcome = outcome;
            report.message = std::move(message);
            if (on_endpoint_) on_endpoint_(report);
        };
        auto parsed_url = net::parse_absolute_url(url);
        if (!parsed_url) {
            // Without a parsed form, the filled-in text itself is redacted and shortened for the
            // report.
            report.url = os::excerpt(net::redact_url(url));
            told(EndpointReport::Outcome::InvalidUrl, parsed_url.error());
            return fail(ErrorKind::InvalidUrl, parsed_url.error());
        }
        // Only the report and messages get the shortened form; the request below uses the full
        // parsed URL.
        report.url = os::excerpt(net::redact_url(parsed_url->text));

        tell("asking " + report.url);
        FeedReply reply = request_feed(parsed_url->text, request_, observer_);
        report.status = reply.status;
        report.proxy = reply.proxy;
        // Inside this switch `continue` goes on to the next endpoint, while `break` leaves only
        // the switch and reaches the parsing below.
        switch (reply.outcome) {
            case FeedReply::Outcome::RequestFailed:
                // Reported before the text is moved into last_error; the other way round the
                // report could lose its message.
                told(EndpointReport::Outcome::RequestFailed, reply.text);
                last_error = UpdateError::of(ErrorKind::Http, std::move(reply.text));
                continue;
            case FeedReply::Outcome::CheckEnded:
                told(EndpointReport::Outcome::CheckEnded, reply.text);
                return fail(ErrorKind::Http, std::move(reply.text));
            case FeedReply::Outcome::Status:
                // No message is needed, as the report already carries the status number.
                told(EndpointReport::Outcome::Status, {});
                continue;
            case FeedReply::Outcome::NoUpdate:
                told(EndpointReport::Outcome::NoUpdate, {});
                return std::nullopt;
            case FeedReply::Outcome::Body:
                break;
        }

        auto document = parse_json_noting_repeats(reply.text);
        if (!document) {
            const std::string message =
                "error decoding response body: " + document.error() + describe_answer(reply, parsed_url->text);
            // Unlike a refused document, a body that is not JSON ends the check, and later
            // endpoints are not asked.
            told(EndpointReport::Outcome::CheckEnded, message);
            return fail(ErrorKind::Http, message);
        }
        auto manifest = read_release_document(*document);
        if (!manifest) {
            tell("release document refused: " + manifest.error().message);
            told(EndpointReport::Outcome::DocumentRefused, manifest.error().message);
            last_error = manifest.error();
            continue;
        }
        // Must come before the return, which moves the manifest away.
        told(EndpointReport::Outcome::Release, manifest->version.text());
        // The package gets the credential headers only where the feed got them: on the feed's
        // final origin, when its redirects stayed on the origin they were sent to.
        std::string credentials_origin;
        if (net::origin_of(reply.url) == net::origin_of(*parsed_url)) credentials_origin = reply.url;
        return FetchedRelease{std::move(*manifest), std::move(*document), std::move(credentials_origin)};
    }

    if (last_error) return std::unexpected(*last_error);
    return fail(ErrorKind::ReleaseNotFound, "Could not fetch a valid release JSON from the remote");
}

}  // namespace vantil::update
