/*
 * Decides what one build gets from a release that has already been read. select_offer asks the
 * version rule, then the rollout, and only then pick_platform, which tries the keys from
 * platform_keys in order and takes the first one present. A declined release is an empty result,
 * while a release without an entry for the build is an error.
 */
#include "update/feed/offer_selection.hpp"

#include <nlohmann/json.hpp>

namespace vantil::update {

std::vector<std::string> platform_keys(const BuildQuery& build) {
    if (build.target_registered) return {build.target};
    std::vector<std::string> keys;
    // The more exact key goes first, because pick_platform stops at the first match.
    if (build.kind) keys.push_back(build.target + "-" + build.arch + "-" + std::string(package_kind_name(build.kind)));
    keys.push_back(build.target + "-" + build.arch);
    return keys;
}

Result<PlatformPick> pick_platform(const UpdateManifest& release, const BuildQuery& build) {
    const std::vector<std::string> keys = platform_keys(build);
    // platform_keys returns at least one key, so front() is valid here.
    if (release.single) return PlatformPick{keys.front(), *release.single};
    for (const auto& key : keys) {
        // platforms is dereferenced without a test: a manifest without single must have it set, as
        // read_release_document ensures.
        if (const auto it = release.platforms->find(key); it != release.platforms->end())
            return PlatformPick{key, it->second};
    }
    if (build.target_registered)
        return fail(ErrorKind::PlatformNotFound,
                    "the platform `" + build.target + "` was not found in the response `platforms` object");
    return fail(ErrorKind::FallbackPlatformsNotFound, "None of the fallback platforms `" + quoted_key_list(keys) +
                                                          "` were found in the response `platforms` object");
}

VersionRule default_version_rule(bool allow_downgrades) {
    if (allow_downgrades)
        return [](const SemanticVersion& current, const SemanticVersion& release) { return release != current; };
    return [](const SemanticVersion& current, const SemanticVersion& release) { return release > current; };
}

Result<std::optional<UpdateOffer>> select_offer(const UpdateManifest& release, const OfferQuery& query) {
    if (!query.version_rule(query.current_version, release.version)) return std::nullopt;
    if (!release.rollout.offers(query.rollout_bucket)) return std::nullopt;
    auto pick = pick_platform(release, query.build);
    if (!pick) return std::unexpected(pick.error());
    UpdateOffer offer;
    offer.version = release.version.text();
    offer.current_version = query.current_version.text();
    offer.notes = release.notes;
    offer.pub_date = release.pub_date;
    offer.target = query.build.target;
    // pick holds its own copies of the strings, so moving them out leaves the manifest unchanged.
    offer.download_url = std::move(pick->entry.url);
    offer.signature = std::move(pick->entry.signature);
    offer.platform_key = std::move(pick->key);
    return offer;
}

std::string quoted_key_list(const std::vector<std::string>& keys) {
    std::string out = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) out += ", ";
        // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would
        // throw while the error message is being built.
        out += nlohmann::json(keys[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return out + "]";
}

}  // namespace vantil::update
