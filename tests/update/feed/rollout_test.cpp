#include "update/feed/rollout.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vantil::update {
namespace {

constexpr std::string_view kProduct = "dev.orlem.vantilstudio";

// Machine identifiers in the form /etc/machine-id has: 32 hexadecimal digits.
std::vector<std::string> synthetic_machine_ids(std::size_t count) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < count; ++i) {
        char text[33];
        std::snprintf(text, sizeof text, "%032zx", i);
        ids.emplace_back(text);
    }
    return ids;
}

TEST(Rollout, TheShareOfferedFollowsThePercentage) {
    const auto ids = synthetic_machine_ids(10'000);
    std::vector<unsigned> buckets;
    for (const auto& id : ids) buckets.push_back(rollout_bucket(kProduct, id));

    std::vector<bool> offered_before(ids.size(), false);
    for (const unsigned percent : {0u, 5u, 50u, 95u, 100u}) {
        SCOPED_TRACE(percent);
        const Rollout rollout{percent};
        std::size_t offered = 0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const bool in = rollout.offers(buckets[i]);
            offered += in ? 1 : 0;
            // a machine once offered stays offered as the percentage grows
            EXPECT_TRUE(in || !offered_before[i]) << ids[i];
            offered_before[i] = in;
        }
        const double share = 100.0 * static_cast<double>(offered) / static_cast<double>(ids.size());
        if (percent == 0 || percent == 100) {
            EXPECT_EQ(share, percent);
        } else {
            EXPECT_NEAR(share, percent, 2.0);
        }
    }
}

TEST(Rollout, BucketIsTheDocumentedHashAndStable) {
    // From Python: int.from_bytes(blake2b(b"PRODUCT\nMACHINE").digest()[:8], "big") % 100
    EXPECT_EQ(rollout_bucket(kProduct, "3d1219c7c4c5404aaa1f6d2a48adfda4"), 62u);
    EXPECT_EQ(rollout_bucket(kProduct, "6F8C2A52-0D7B-4E5A-9C1E-3B2D4F6A8E10"), 17u);
    EXPECT_EQ(rollout_bucket("other.product", "3d1219c7c4c5404aaa1f6d2a48adfda4"), 69u);  // per product
    EXPECT_EQ(rollout_bucket(kProduct, "3d1219c7c4c5404aaa1f6d2a48adfda4"), 62u);         // and stable

    // No machine identifier: the last bucket, offered only to every installation.
    EXPECT_EQ(rollout_bucket(kProduct, std::nullopt), kFallbackRolloutBucket);
    EXPECT_FALSE(Rollout{99}.offers(kFallbackRolloutBucket));
    EXPECT_TRUE(Rollout{}.offers(kFallbackRolloutBucket));
    // A bad value offers the release to none.
    EXPECT_FALSE((Rollout{0, "bad"}).offers(0));
}

}  // namespace
}  // namespace vantil::update
