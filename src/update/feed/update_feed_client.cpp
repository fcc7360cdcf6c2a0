#include "update/feed/update_feed_client.hpp"

#include <cstdio>

#include "net/http_status.hpp"
#include "net/https_client.hpp"
#include "net/url.hpp"
#include "os/excerpt.hpp"
#include "os/executable_path.hpp"
#include "update/feed/json_duplicates.hpp"
#include "update/feed/release_document.hpp"
#include "update/transfer_limits.hpp"

namespace vantil::update {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

}  // namespace

std::string encode_version_for_url(std::string_view version_text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : version_text) {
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
    return "request-failed";
}

std::string quoted_key_list(const std::vector<std::string>& keys) {
    std::string out = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) out += ", ";
        out += nlohmann::json(keys[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return out + "]";
}

Result<UpdateFeedClient> UpdateFeedClient::create(FeedClientOptions options) {
    const UpdateSettings& settings = options.settings;
    if (settings.endpoints.empty()) return fail(ErrorKind::NoEndpoints, "Updater does not have any endpoints set.");
    UpdateFeedClient client;
    client.endpoints_ = settings.endpoints;
    client.current_version_ = options.current_version;
    client.target_registered_ = options.registration.target.has_value();
    client.target_ = options.registration.target.value_or("windows");
    client.arch_ = options.arch.value_or("x86_64");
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
    if (client.executable_dir_.empty())
        return fail(ErrorKind::ExtractPath, "Failed to determine updater package extract path.");

    if (options.registration.version_rule) {
        client.version_rule_ = std::move(options.registration.version_rule);
    } else if (settings.allow_downgrades) {
        client.version_rule_ = [](const SemanticVersion& current, const SemanticVersion& release) {
            return release != current;
        };
    } else {
        client.version_rule_ = [](const SemanticVersion& current, const SemanticVersion& release) {
            return release > current;
        };
    }
    client.observer_ = std::move(options.observer);
    client.on_endpoint_ = std::move(options.on_endpoint);
    return client;
}

void UpdateFeedClient::tell(const std::string& line) const {
    if (observer_) observer_(line);
}

Result<std::optional<UpdateOffer>> UpdateFeedClient::check() const {
    const net::HeaderList headers = request_headers(request_, "application/json");

    const std::optional<PackageKind> kind = forced_kind_ ? *forced_kind_ : current_package_kind();
    const std::string kind_name(package_kind_name(kind));
    const std::string version_text = encode_version_for_url(current_version_.text());

    net::ClientOptions client_options = https_client_options(request_);
    client_options.body_limit = net::BodyLimit{kMaxFeedReplyBytes, "feed reply"};

    std::optional<UpdateError> last_error;
    std::optional<UpdateManifest> release;
    JsonWithRepeats document;

    for (const auto& endpoint : endpoints_) {
        std::string url = endpoint;
        replace_all(url, "%7B%7Bcurrent_version%7D%7D", version_text);
        replace_all(url, "%7B%7Btarget%7D%7D", target_);
        replace_all(url, "%7B%7Barch%7D%7D", arch_);
        replace_all(url, "%7B%7Bbundle_type%7D%7D", kind_name);
        replace_all(url, "{{current_version}}", version_text);
        replace_all(url, "{{target}}", target_);
        replace_all(url, "{{arch}}", arch_);
        replace_all(url, "{{bundle_type}}", kind_name);
        EndpointReport report;
        // Every way out of this endpoint tells what it answered, then returns or goes on.
        const auto told = [&](EndpointReport::Outcome outcome, std::string message) {
            report.outcome = outcome;
            report.message = std::move(message);
            if (on_endpoint_) on_endpoint_(report);
        };
        auto parsed_url = net::parse_absolute_url(url);
        if (!parsed_url) {
            report.url = os::excerpt(net::redact_url(url));
            told(EndpointReport::Outcome::InvalidUrl, parsed_url.error());
            return fail(ErrorKind::InvalidUrl, parsed_url.error());
        }
        report.url = os::excerpt(net::redact_url(parsed_url->text));

        tell("asking " + report.url);
        auto client = net::HttpsClient::create(client_options);
        if (!client) {
            told(EndpointReport::Outcome::CheckEnded, client.error());
            return fail(ErrorKind::Http, client.error());
        }

        std::string body;
        bool reading_body = false;
        std::string unasked_encoding;
        const auto head = client->get(
            parsed_url->text, headers,
            [&](const net::ResponseHead& h) {
                report.status = h.status;
                // Only a release reply needs its body.
                reading_body = net::is_success(h.status) && h.status != 204;
                // No encoding is asked for, so an encoded body would only fail as JSON at byte 1.
                if (const auto encoding = net::find_header(h.headers, "Content-Encoding");
                    reading_body && encoding && !net::header_name_equals(*encoding, "identity")) {
                    unasked_encoding = os::excerpt(*encoding, 64);
                    return false;
                }
                return reading_body;
            },
            [&](std::span<const unsigned char> chunk) {
                body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
                return true;
            });
        report.proxy = client->proxy_used();
        tell("connection: " + net::describe(report.proxy));
        if (!head) {
            if (reading_body) {
                told(EndpointReport::Outcome::CheckEnded, head.error());
                return fail(ErrorKind::Http, head.error());
            }
            tell("request failed: " + head.error());
            told(EndpointReport::Outcome::RequestFailed, head.error());
            last_error = UpdateError::of(ErrorKind::Http, head.error());
            continue;
        }
        tell("status " + std::to_string(head->status));
        if (!unasked_encoding.empty()) {
            const std::string message =
                "the feed reply is in the content encoding `" + unasked_encoding + "`, which was not asked for";
            told(EndpointReport::Outcome::CheckEnded, message);
            return fail(ErrorKind::Http, message);
        }
        if (head->status == 204) {
            tell("no update offered (204)");
            told(EndpointReport::Outcome::NoUpdate, {});
            return std::nullopt;
        }
        if (!net::is_success(head->status)) {
            told(EndpointReport::Outcome::Status, {});
            continue;
        }

        auto parsed = parse_json_noting_repeats(body);
        if (!parsed) {
            const std::string message = "error decoding response body: " + parsed.error();
            told(EndpointReport::Outcome::CheckEnded, message);
            return fail(ErrorKind::Http, message);
        }
        document = std::move(*parsed);
        auto manifest = read_release_document(document);
        if (!manifest) {
            tell("release document refused: " + manifest.error().message);
            told(EndpointReport::Outcome::DocumentRefused, manifest.error().message);
            last_error = manifest.error();
            continue;
        }
        told(EndpointReport::Outcome::Release, manifest->version.text());
        last_error.reset();
        release = std::move(*manifest);
        break;
    }

    if (last_error) return std::unexpected(*last_error);
    if (!release) return fail(ErrorKind::ReleaseNotFound, "Could not fetch a valid release JSON from the remote");

    const std::string release_text = release->version.text();
    if (!version_rule_(current_version_, release->version)) {
        tell("release " + release_text + " is not offered while " + current_version_.text() + " runs");
        return std::nullopt;
    }

    const PlatformEntry* entry = nullptr;
    std::string platform_key;
    if (target_registered_) {
        platform_key = target_;
        if (release->single) {
            entry = &*release->single;
        } else if (const auto it = release->platforms->find(target_); it != release->platforms->end()) {
            entry = &it->second;
        } else {
            return fail(ErrorKind::PlatformNotFound,
                        "the platform `" + target_ + "` was not found in the response `platforms` object");
        }
    } else {
        std::vector<std::string> keys;
        if (kind) keys.push_back(target_ + "-" + arch_ + "-" + kind_name);
        keys.push_back(target_ + "-" + arch_);
        if (release->single) {
            entry = &*release->single;
            platform_key = keys.front();
        } else {
            for (const auto& key : keys) {
                if (const auto it = release->platforms->find(key); it != release->platforms->end()) {
                    entry = &it->second;
                    platform_key = key;
                    break;
                }
            }
            if (entry == nullptr)
                return fail(ErrorKind::FallbackPlatformsNotFound,
                            "None of the fallback platforms `" + quoted_key_list(keys) +
                                "` were found in the response `platforms` object");
        }
    }
    tell("offering " + release_text + " from platform key " + platform_key);

    UpdateOffer offer;
    offer.version = release_text;
    offer.current_version = current_version_.text();
    offer.notes = release->notes;
    offer.pub_date = release->pub_date;
    offer.target = target_;
    offer.download_url = entry->url;
    offer.signature = entry->signature;
    offer.platform_key = platform_key;
    offer.release_document = std::move(document.value);
    offer.request = request_;
    return offer;
}

}  // namespace vantil::update
