#pragma once
// Asks the update feed whether a newer build exists: one GET per endpoint, in order, until one
// answers with a release document; then the version rule and the platform entry decide.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "os/native_string.hpp"
#include "update/package_kind.hpp"
#include "update/semantic_version.hpp"
#include "update/update_error.hpp"
#include "update/update_offer.hpp"
#include "update/update_settings.hpp"

namespace vantil::update {

// Settings only the maker's tool and the tests use; the program passes none of them.
struct FeedClientExtras {
    std::optional<std::string> arch;                         // replaces "x86_64"
    std::optional<std::optional<PackageKind>> package_kind;  // replaces the marker's kind
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
    bool no_proxy = false;
    // Told what happens step by step (endpoint asked, status, decision, platform key).
    std::function<void(const std::string&)> observer;
};

class UpdateFeedClient {
  public:
    // Does no network work.
    static Result<UpdateFeedClient> create(const UpdateSettings& settings, std::string app_name,
                                           const SemanticVersion& current_version, const UpdaterOptions& options,
                                           os::NativeArgs start_args, std::function<void()> before_exit,
                                           std::string extra_trust_anchor = {}, FeedClientExtras extras = {});

    // Blocks the calling thread on the network: run it on a worker thread, never the main thread.
    [[nodiscard]] Result<std::optional<UpdateOffer>> check() const;

  private:
    UpdateFeedClient() = default;
    void tell(const std::string& line) const;

    UpdateSettings settings_;
    std::string app_name_;
    SemanticVersion current_version_;
    std::string target_;
    bool target_registered_ = false;
    std::string arch_;
    std::optional<PackageKind> forced_kind_;
    bool kind_forced_ = false;
    net::HeaderList headers_;
    VersionRule version_rule_;
    std::filesystem::path executable_dir_;
    os::NativeArgs start_args_;
    std::function<void()> before_exit_;
    std::string trust_anchor_;
    FeedClientExtras extras_;
};

// The running version as it goes into a feed URL: control bytes, "+", DEL and every byte from
// 0x80 up percent-encoded with upper-case digits.
[[nodiscard]] std::string encode_version_for_url(std::string_view version_text);

// "[\"windows-x86_64-nsis\", \"windows-x86_64\"]": each key as a JSON string, joined by ", ".
[[nodiscard]] std::string quoted_key_list(const std::vector<std::string>& keys);

}  // namespace vantil::update
