/*
 * Reads the share of installations a release goes to, and computes the bucket that Rollout::offers
 * compares with it. Neither function returns an error: a bad value becomes zero percent with a
 * message.
 */
#include "update/feed/rollout.hpp"

#include <cstdint>
#include <vector>

#include "os/excerpt.hpp"
#include "update/signature/blake2b.hpp"

namespace vantil::update {

Rollout read_rollout(const nlohmann::json* value) {
    if (value == nullptr || value->is_null()) return {};
    // An unsigned number too large for a signed 64-bit integer converts to a negative one, so the
    // lower bound refuses it.
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0 && value->get<std::int64_t>() <= 100)
        return {static_cast<unsigned>(value->get<std::int64_t>())};
    // Numbers with a fraction or an exponent (5.0, 1e1) are refused too: the maker's own tool
    // writes only integers.
    return {0, "invalid value for `rollout`: " + os::excerpt(value->dump(), 64) +
                   ", expected an integer from 0 to 100; the release is offered to no installation"};
}

unsigned rollout_bucket(std::string_view product_identifier, std::optional<std::string_view> machine_id) {
    if (!machine_id) return kFallbackRolloutBucket;
    std::vector<unsigned char> input(product_identifier.begin(), product_identifier.end());
    input.push_back('\n');
    input.insert(input.end(), machine_id->begin(), machine_id->end());
    const auto digest = blake2b_512(input);
    std::uint64_t number = 0;
    // Leading bytes 0, 0, 0, 0, 0, 0, 1, 5 give 261, which is bucket 61.
    for (int i = 0; i < 8; ++i) number = (number << 8) | digest[static_cast<std::size_t>(i)];
    return static_cast<unsigned>(number % kRolloutBuckets);
}

}  // namespace vantil::update
