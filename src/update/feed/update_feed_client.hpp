#pragma once
// Asks the update feed whether a newer build exists: one GET per endpoint, in order, until one
// answers with a release document; then the version rule and the platform entry decide.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/package_kind.hpp"
#include "update/request_options.hpp"
#include "update/semantic_version.hpp"
#include "update/update_error.hpp"
#include "update/update_offer.hpp"
#include "update/update_settings.hpp"

namespace vantil::update {

// What the client is made from. The program sets the first four; the rest are for the maker's
// tool and the tests. Every member has a default, so designated initializers may leave any out.
struct FeedClientOptions {
    UpdateSettings settings{};
    SemanticVersion current_version{};
    UpdaterOptions registration{};  // extra headers, target name, version rule: all empty in the program
    // Demo and test builds only: one more trusted CA (PEM file); empty in the product.
    std::string extra_trust_anchor{};

    std::optional<std::string> arch{};  // replaces "x86_64"
    // Replaces the marker's kind when set; the replacement may itself be no kind ("unknown").
    std::optional<std::optional<PackageKind>> package_kind{};
    std::optional<std::chrono::milliseconds> timeout{};
    std::optional<std::string> proxy{};
    bool no_proxy = false;
    // Told what happens step by step (endpoint asked, status, decision, platform key).
    std::function<void(const std::string&)> observer{};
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
    UpdateFeedClient() = default;
    void tell(const std::string& line) const;

    std::vector<std::string> endpoints_;
    SemanticVersion current_version_;
    std::string target_;
    bool target_registered_ = false;
    std::string arch_;
    std::optional<std::optional<PackageKind>> forced_kind_;
    RequestOptions request_;
    VersionRule version_rule_;
    std::filesystem::path executable_dir_;
    std::function<void(const std::string&)> observer_;
};

// The running version as it goes into a feed URL: control bytes, "+", DEL and every byte from
// 0x80 up percent-encoded with upper-case digits.
[[nodiscard]] std::string encode_version_for_url(std::string_view version_text);

// "[\"windows-x86_64-nsis\", \"windows-x86_64\"]": each key as a JSON string, joined by ", ".
[[nodiscard]] std::string quoted_key_list(const std::vector<std::string>& keys);

}  // namespace vantil::update
