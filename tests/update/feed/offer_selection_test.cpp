// The offer selection as plain tables: release documents as the feed sends them, the build that
// asks, and what is offered (no network: the feed client's tests cover the asking).
#include <gtest/gtest.h>

// The case tables leave trailing fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "update/feed/offer_selection.hpp"

namespace vantil::update {
namespace {

// Checks which release is offered to a build by writing small JSON documents, reading them as the
// feed's would be read, and comparing the selection with tables. This helper parses the text and
// reads it into a manifest, while the ones below compose the JSON and parse versions. The tests
// then cover the platform keys a build looks for, the entry picked, the version rule, the staged
// rollout and the fields of the finished offer. A selection has three outcomes that the tests keep
// apart: an error, success without an offer, and an offer.
UpdateManifest document(const std::string& text) {
    const auto parsed = parse_json_noting_repeats(text);
    EXPECT_TRUE(parsed) << text;
    if (!parsed) return {};
    auto manifest = read_release_document(*parsed);
    EXPECT_TRUE(manifest) << text << ": " << manifest.error().message;
    return manifest ? std::move(*manifest) : UpdateManifest{};
}

std::string entry(const std::string& name) {
    return R"({"url": "https://p/)" + name + R"(", "signature": "S-)" + name + "\"}";
}
// A release with one package for everybody: URL and signature sit at the top level and there is no
// `platforms` object.
std::string single(const std::string& version) {
    return R"({"version": ")" + version + R"(", "url": "https://p/single", "signature": "S-single"})";
}
// `body` is the inside of the `platforms` object, as `"key": entry` pairs that the caller joins
// with commas; an empty body gives an empty object.
std::string platforms(const std::string& version, const std::string& body) {
    return R"({"version": ")" + version + R"(", "platforms": {)" + body + "}}";
}

// A text that doesn't parse is reported as a test failure, and a default version is returned so
// that the caller can go on.
SemanticVersion version(const std::string& text) {
    const auto parsed = SemanticVersion::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(SemanticVersion{});
}

// The keys come in the order they are tried, the one with the package kind first and the plain one
// after it. Without a kind only the plain key is left. A registered target is used as it stands,
// without architecture or kind, so it has no fallback.
TEST(OfferSelection, PlatformKeys) {
    const struct {
        BuildQuery build;
        std::vector<std::string> keys;
    } cases[] = {
        {{.kind = PackageKind::Nsis}, {"windows-x86_64-nsis", "windows-x86_64"}},
        {{.kind = PackageKind::Msi}, {"windows-x86_64-msi", "windows-x86_64"}},
        {{.kind = PackageKind::AppImage}, {"windows-x86_64-appimage", "windows-x86_64"}},
        {{}, {"windows-x86_64"}},
        {{.target = "linux", .arch = "aarch64", .kind = PackageKind::Deb}, {"linux-aarch64-deb", "linux-aarch64"}},
        {{.target = "custom", .target_registered = true, .kind = PackageKind::Nsis}, {"custom"}},
    };
    for (const auto& c : cases) EXPECT_EQ(platform_keys(c.build), c.keys);
}

TEST(OfferSelection, Platforms) {
    const std::string both = R"("windows-x86_64": )" + entry("plain") + R"(, "windows-x86_64-nsis": )" + entry("nsis");
    const std::string fallback_message =
        R"(None of the fallback platforms `["windows-x86_64-nsis", "windows-x86_64"]` were found in the response `platforms` object)";
    const BuildQuery nsis{.kind = PackageKind::Nsis};
    const BuildQuery custom{.target = "custom", .target_registered = true, .kind = PackageKind::Nsis};
    // An empty `key` marks a case that must fail, and `url_or_message` then holds the error
    // message instead of the URL. `kind` matters only for those cases. Its default fits the ones
    // that run out of fallback keys; the missing registered target names its own kind, as there
    // was just one key to look for.
    const struct {
        const char* name;
        std::string document;
        BuildQuery build;
        std::string key;  // empty: an error
        std::string url_or_message;
        ErrorKind kind = ErrorKind::FallbackPlatformsNotFound;
    } cases[] = {
        {"kind-specific entry first", platforms("2.7.0", both), nsis, "windows-x86_64-nsis", "https://p/nsis"},
        {"plain entry as fallback", platforms("2.7.0", R"("windows-x86_64": )" + entry("plain")), nsis,
         "windows-x86_64", "https://p/plain"},
        {"unknown kind takes the plain entry", platforms("2.7.0", both), {}, "windows-x86_64", "https://p/plain"},
        {"another kind's entry is not taken", platforms("2.7.0", R"("windows-x86_64-msi": )" + entry("msi")), nsis, "",
         fallback_message},
        {"letter case matters", platforms("2.7.0", R"("Windows-x86_64": )" + entry("plain")), nsis, "",
         fallback_message},
        {"no Windows entry", platforms("2.7.0", R"("linux-x86_64": )" + entry("plain")), nsis, "", fallback_message},
        {"empty platforms", platforms("2.7.0", ""), nsis, "", fallback_message},
        {"unknown kind: one key in the message",
         platforms("2.7.0", R"("linux-x86_64": )" + entry("plain")),
         {},
         "",
         R"(None of the fallback platforms `["windows-x86_64"]` were found in the response `platforms` object)"},
        {"single package: the first key", single("2.7.0"), nsis, "windows-x86_64-nsis", "https://p/single"},
        {"single package, unknown kind", single("2.7.0"), {}, "windows-x86_64", "https://p/single"},
        {"registered target", platforms("2.7.0", both + R"(, "custom": )" + entry("custom")), custom, "custom",
         "https://p/custom"},
        {"registered target missing", platforms("2.7.0", both), custom, "",
         "the platform `custom` was not found in the response `platforms` object", ErrorKind::PlatformNotFound},
        {"registered target, single package", single("2.7.0"), custom, "custom", "https://p/single"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The picker is checked alone and again through the whole selection, so both must agree on
        // key, URL and errors. Release 2.7.0 against the running 2.6.0 passes the default version
        // rule, which leaves the platform as the only thing that can go wrong.
        const auto pick = pick_platform(document(c.document), c.build);
        const auto offer = select_offer(document(c.document), {.build = c.build, .current_version = version("2.6.0")});
        if (c.key.empty()) {
            ASSERT_FALSE(pick);
            EXPECT_EQ(pick.error().kind, c.kind);
            EXPECT_EQ(pick.error().message, c.url_or_message);
            ASSERT_FALSE(offer);
            EXPECT_EQ(offer.error().kind, c.kind);
            EXPECT_EQ(offer.error().message, c.url_or_message);
            // A failed pick has no value, so the checks below must not run for it.
            continue;
        }
        ASSERT_TRUE(pick) << pick.error().message;
        EXPECT_EQ(pick->key, c.key);
        EXPECT_EQ(pick->entry.url, c.url_or_message);
        // Two layers are tested here: the call succeeded, and it holds an offer. Success alone
        // could also mean that there is nothing to offer.
        ASSERT_TRUE(offer && *offer);
        EXPECT_EQ((*offer)->platform_key, c.key);
        EXPECT_EQ((*offer)->download_url, c.url_or_message);
        EXPECT_EQ((*offer)->signature, pick->entry.signature);
    }
}

TEST(OfferSelection, VersionRules) {
    // Allows downgrades: an older release is offered as well as a newer one, but the running
    // version itself still isn't.
    const VersionRule any_other = default_version_rule(true);
    // The running version comes first and the release second. Swapping them would turn this rule
    // round and offer newer releases.
    const VersionRule only_older = [](const SemanticVersion& current, const SemanticVersion& release) {
        return release < current;
    };
    // The two pre-release rows follow SemVer order, in which `2.6.0-beta.1` comes before `2.6.0`.
    // The build row goes beyond it: SemVer ignores build metadata for precedence, yet `2.6.0+1` is
    // offered over `2.6.0`.
    const struct {
        const char* name;
        std::string release;
        std::string current;
        VersionRule rule;  // empty: the default rule
        bool offered;
    } cases[] = {
        {"newer", "2.7.0", "2.6.0", {}, true},
        {"same version", "2.6.0", "2.6.0", {}, false},
        {"pre-release of the running version", "2.6.0-beta.1", "2.6.0", {}, false},
        {"release of a running pre-release", "2.6.0", "2.6.0-beta.1", {}, true},
        {"build part counts", "2.6.0+1", "2.6.0", {}, true},
        {"older", "2.5.9", "2.6.0", {}, false},
        {"older with downgrades", "2.5.9", "2.6.0", any_other, true},
        {"same with downgrades", "2.6.0", "2.6.0", any_other, false},
        {"newer with downgrades", "2.7.0", "2.6.0", any_other, true},
        {"the registration's own rule", "2.5.0", "2.6.0", only_older, true},
        {"the registration's own rule declines", "2.7.0", "2.6.0", only_older, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OfferQuery query{.build = {.kind = PackageKind::Nsis}, .current_version = version(c.current)};
        // An empty rule isn't copied, so the query keeps the default it was created with.
        if (c.rule) query.version_rule = c.rule;
        const auto offer = select_offer(document(single(c.release)), query);
        ASSERT_TRUE(offer) << offer.error().message;
        EXPECT_EQ(offer->has_value(), c.offered);
    }
    // A release that is not offered is no error, whatever its platforms hold.
    const auto older = select_offer(document(platforms("2.5.0", R"("linux-x86_64": )" + entry("plain"))),
                                    {.build = {.kind = PackageKind::Nsis}, .current_version = version("2.6.0")});
    // This document has no entry for the Windows build and would give an error if the release were
    // newer. The version is judged first, so the lack of an entry never comes up.
    ASSERT_TRUE(older) << older.error().message;
    EXPECT_FALSE(*older);
}

TEST(OfferSelection, StagedRollout) {
    // The value is inserted as raw JSON, so a case can also pass a quoted string or a fraction.
    const auto with_rollout = [](const std::string& value) {
        return R"({"version": "2.7.0", "url": "https://p/single", "signature": "S", "rollout": )" + value + "}";
    };
    // A bucket is in when its number is below the percentage: at 5, bucket 4 gets the release and
    // bucket 5 doesn't, and at 0 not even bucket 0 does. The fallback bucket is in only at 100 or
    // without a rollout. The bad values run with bucket 0, which any rollout of 1 or more would
    // let in, so a refusal there can't be due to the bucket.
    const struct {
        const char* name;
        std::string release;
        unsigned bucket;
        bool offered;
    } cases[] = {
        {"no rollout: every bucket, the fallback one too", single("2.7.0"), kFallbackRolloutBucket, true},
        {"5 %: bucket 4 is in", with_rollout("5"), 4, true},
        {"5 %: bucket 5 is out", with_rollout("5"), 5, false},
        {"0 %: paused for everyone", with_rollout("0"), 0, false},
        {"100 %: the fallback bucket too", with_rollout("100"), kFallbackRolloutBucket, true},
        {"99 %: not the fallback bucket", with_rollout("99"), kFallbackRolloutBucket, false},
        {"a bad value: offered to none", with_rollout("\"50\""), 0, false},
        {"a bad value: offered to none", with_rollout("50.5"), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto offer = select_offer(
            document(c.release),
            {.build = {.kind = PackageKind::Nsis}, .current_version = version("2.6.0"), .rollout_bucket = c.bucket});
        // Being held back, even by a malformed rollout value, counts as success without an offer
        // and not as an error.
        ASSERT_TRUE(offer) << offer.error().message;
        EXPECT_EQ(offer->has_value(), c.offered);
    }
    // Held back from this bucket, a release is no error whatever its platforms hold.
    const auto held = select_offer(
        document(R"({"version": "2.7.0", "rollout": 5, "platforms": {"linux-x86_64": )" + entry("plain") + "}}"),
        {.build = {.kind = PackageKind::Nsis}, .current_version = version("2.6.0"), .rollout_bucket = 50});
    // Bucket 50 is outside a rollout of 5, and the document has no Windows entry. Success shows
    // that the rollout is judged before a platform is looked for.
    ASSERT_TRUE(held) << held.error().message;
    EXPECT_FALSE(*held);
}

TEST(OfferSelection, OfferCarriesTheRelease) {
    // Has a top-level URL and signature as well as a matching platform entry, with different
    // values, so the checks below show that the platform entry wins.
    const std::string text = R"({"version": "v2.7.0", "url": "https://top/x", "signature": "top", "notes": "N",
        "pub_date": "2026-03-01T10:00:00+01:00", "platforms": {"windows-x86_64": )" +
                             entry("w.exe") + "}}";
    const auto offer = select_offer(document(text), {.build = {}, .current_version = version("2.6.0")});
    ASSERT_TRUE(offer && *offer);
    // The first dereference opens the result and the second the optional offer; the ASSERT above
    // checked both.
    const UpdateOffer& o = **offer;
    // The leading `v` of `v2.7.0` is dropped, as the offer carries the parsed version's text.
    EXPECT_EQ(o.version, "2.7.0");
    EXPECT_EQ(o.current_version, "2.6.0");
    EXPECT_EQ(o.target, "windows");
    EXPECT_EQ(o.download_url, "https://p/w.exe");
    EXPECT_EQ(o.signature, "S-w.exe");
    EXPECT_EQ(o.platform_key, "windows-x86_64");
    EXPECT_EQ(o.notes.value_or(""), "N");
    // The date keeps its text and its `+01:00` offset and isn't converted to UTC.
    EXPECT_EQ(o.pub_date.value_or(""), "2026-03-01T10:00:00+01:00");
    // Left to the caller, who asked the feed.
    EXPECT_TRUE(o.release_document.is_null());
    EXPECT_TRUE(o.request.headers.empty());

    // Without notes or a date in the release, the offer's fields stay unset instead of turning
    // into empty texts.
    const auto none = select_offer(document(single("2.7.0")), {.current_version = version("2.6.0")});
    ASSERT_TRUE(none && *none);
    EXPECT_FALSE((*none)->notes);
    EXPECT_FALSE((*none)->pub_date);
}

// The list appears in the error for missing fallback platforms, so its brackets, quotes and the
// space after the comma are part of that message.
TEST(OfferSelection, QuotedKeyList) {
    EXPECT_EQ(quoted_key_list({"windows-x86_64-nsis", "windows-x86_64"}),
              R"(["windows-x86_64-nsis", "windows-x86_64"])");
    // Quotes and backslashes inside a key are escaped: `a"b\c` is written as `a\"b\\c`, so a key
    // can't seem to end early.
    EXPECT_EQ(quoted_key_list({"a\"b\\c"}), R"(["a\"b\\c"])");
    EXPECT_EQ(quoted_key_list({}), "[]");
}

}  // namespace
}  // namespace vantil::update
