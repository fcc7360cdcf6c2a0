#pragma once
// Asks the update feed whether a newer build exists: one GET per endpoint, in order, until one
// answers with a release document; then the offer selection decides (offer_selection.hpp).

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/https_client.hpp"
#include "update/feed/json_duplicates.hpp"
#include "update/feed/offer_selection.hpp"
#include "update/feed/release_document.hpp"
#include "update/package_kind.hpp"
#include "update/request_options.hpp"
#include "update/semantic_version.hpp"
#include "update/update_error.hpp"
#include "update/update_offer.hpp"
#include "update/update_settings.hpp"

namespace vantil::update {

// What one endpoint answered, for the maker's diagnostics.
struct EndpointReport {
    enum class Outcome {
        InvalidUrl,       // the URL with its variables filled in does not parse: the check ended
        RequestFailed,    // no usable response (connection, TLS, proxy, time-out, redirects)
        CheckEnded,       // a success reply whose body could not be read or used: the check ended
        Status,           // a final status outside 200 to 299: the next endpoint was asked
        NoUpdate,         // 204
        DocumentRefused,  // a JSON reply that is no valid release document
        Release,          // a release document
    };
    std::string url;             // as asked, credentials hidden
    net::ProxyUse proxy;         // the proxy the request went through, if any
    std::optional<long> status;  // the final status, when a response head came
    Outcome outcome = Outcome::RequestFailed;
    std::string message;  // the error's text, or the release version
};

[[nodiscard]] std::string_view outcome_name(EndpointReport::Outcome outcome);

// What the client is made from. The program sets the first four; the rest are for the maker's
// tool and the tests. Every member has a default, so designated initializers may leave any out.
struct FeedClientOptions {
    UpdateSettings settings{};
    SemanticVersion current_version{};
    UpdaterOptions registration{};  // extra headers, target name, version rule: all empty in the program
    // Demo and test builds only: one more trusted CA (PEM file); empty in the product.
    std::string extra_trust_anchor{};
    // With the machine's own identifier it gives this installation's staged-rollout bucket.
    std::string product_identifier{};

    std::optional<std::string> arch{};  // replaces "x86_64"
    // Replaces the marker's kind when set; the replacement may itself be no kind ("unknown").
    std::optional<std::optional<PackageKind>> package_kind{};
    std::optional<std::chrono::milliseconds> timeout{};
    std::optional<std::string> proxy{};
    bool no_proxy = false;
    // Replaces this machine's staged-rollout bucket (0 to 99): the tool's simulated installation.
    std::optional<unsigned> rollout_bucket{};
    // Told what happens step by step (endpoint asked, status, decision, platform key).
    std::function<void(const std::string&)> observer{};
    // Told each endpoint's outcome once it is known.
    std::function<void(const EndpointReport&)> on_endpoint{};
};

class UpdateFeedClient {
  public:
    // Does no network work.
    static Result<UpdateFeedClient> create(FeedClientOptions options);

    // Blocks the calling thread on the network: run it on a worker thread, never the main thread.
    [[nodiscard]] Result<std::optional<UpdateOffer>> check() const;

    // The folder that holds the running executable, found by create.
    [[nodiscard]] const std::filesystem::path& executable_dir() const { return executable_dir_; }

  private:
    struct FetchedRelease {
        UpdateManifest manifest;
        JsonWithRepeats document;
        std::string credentials_origin;  // as the offer's request carries it
    };

    UpdateFeedClient() = default;
    void tell(const std::string& line) const;
    // The endpoints in order until one gives a release document; none when one answers 204.
    [[nodiscard]] Result<std::optional<FetchedRelease>> fetch_release(const BuildQuery& build) const;

    std::vector<std::string> endpoints_;
    SemanticVersion current_version_;
    BuildQuery build_;  // its kind is read at each check, unless forced
    std::optional<std::optional<PackageKind>> forced_kind_;
    RequestOptions request_;
    VersionRule version_rule_;
    unsigned rollout_bucket_ = kFallbackRolloutBucket;
    std::filesystem::path executable_dir_;
    std::function<void(const std::string&)> observer_;
    std::function<void(const EndpointReport&)> on_endpoint_;
};

// The running version as it goes into a feed URL: control bytes, "+", DEL and every byte from
// 0x80 up percent-encoded with upper-case digits.
[[nodiscard]] std::string encode_version_for_url(std::string_view version_text);

}  // namespace vantil::update
