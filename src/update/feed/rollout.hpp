#pragma once
// A staged rollout: the release document may offer its release to a share of the installations
// only. Each installation's bucket (0 to 99) is derived from the product's identifier and the
// machine's own identifier, so it is stable without any state of ours, and the buckets below the
// percentage take the release: a machine once in stays in as the percentage grows.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantil::update {

inline constexpr unsigned kRolloutBuckets = 100;
// A machine whose own identifier cannot be read counts in the last bucket: it takes a release
// only when the release is offered to every installation.
inline constexpr unsigned kFallbackRolloutBucket = kRolloutBuckets - 1;

struct Rollout {
    unsigned percent = 100;  // absent: every installation
    // Set for a value that is not an integer from 0 to 100; such a release is offered to no
    // installation (the maker meant to hold it back), and lint reports it.
    std::optional<std::string> problem{};

    [[nodiscard]] bool offers(unsigned bucket) const { return bucket < percent; }
    friend bool operator==(const Rollout&, const Rollout&) = default;
};

// The "rollout" value of a release document: none or null means every installation.
[[nodiscard]] Rollout read_rollout(const nlohmann::json* value);

// BLAKE2b-512 of the product identifier, a line feed and the machine identifier; its first eight
// bytes as a big-endian number, modulo 100. No machine identifier: kFallbackRolloutBucket.
[[nodiscard]] unsigned rollout_bucket(std::string_view product_identifier, std::optional<std::string_view> machine_id);

}  // namespace vantil::update
