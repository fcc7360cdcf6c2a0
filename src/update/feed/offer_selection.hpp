#pragma once
// What a release document offers one build, decided without any network: the platform keys the
// build looks for, the version rule, and the offer made from the entry found. The feed client
// and the maker's tool both decide through here.

#include <optional>
#include <string>
#include <vector>

#include "update/feed/release_document.hpp"
#include "update/feed/rollout.hpp"
#include "update/package_kind.hpp"
#include "update/semantic_version.hpp"
#include "update/update_error.hpp"
#include "update/update_offer.hpp"
#include "update/update_settings.hpp"

namespace vantil::update {

// The build that asks. A registered target is the only key it looks for; otherwise the keys are
// made from the target, the architecture and the package kind (none: "unknown").
struct BuildQuery {
    std::string target = "windows";
    bool target_registered = false;
    std::string arch = "x86_64";
    std::optional<PackageKind> kind{};
};

// The "platforms" keys in the order they are looked for: the registered target alone, or
// "TARGET-ARCH-KIND" (left out for an unknown kind) and then "TARGET-ARCH".
[[nodiscard]] std::vector<std::string> platform_keys(const BuildQuery& build);

struct PlatformPick {
    std::string key;  // the key found; for the single-package form the first key looked for
    PlatformEntry entry;
};

// The entry the build takes: PlatformNotFound (registered target) or FallbackPlatformsNotFound
// when "platforms" holds none of its keys.
[[nodiscard]] Result<PlatformPick> pick_platform(const UpdateManifest& release, const BuildQuery& build);

// The settings' rule: with downgrades allowed any other version, otherwise only a newer one.
[[nodiscard]] VersionRule default_version_rule(bool allow_downgrades);

struct OfferQuery {
    BuildQuery build{};
    SemanticVersion current_version{};
    VersionRule version_rule = default_version_rule(false);
    // This installation's staged-rollout bucket (rollout_bucket); unnamed, a machine without an
    // identifier of its own.
    unsigned rollout_bucket = kFallbackRolloutBucket;
};

// None when the version rule declines the release, or its rollout does not reach the query's
// bucket; then no platform is looked for, so a release that is not offered is no error whatever
// its platforms. The offer leaves `release_document` and
// `request` to the caller, who has them.
[[nodiscard]] Result<std::optional<UpdateOffer>> select_offer(const UpdateManifest& release, const OfferQuery& query);

// "[\"windows-x86_64-nsis\", \"windows-x86_64\"]": each key as a JSON string, joined by ", ".
[[nodiscard]] std::string quoted_key_list(const std::vector<std::string>& keys);

}  // namespace vantil::update
