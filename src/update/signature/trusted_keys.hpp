#pragma once
// The configured public-key value may name several keys, so that a maker can move to a new
// signing key without a release that no installed copy trusts: one key text per line.
#include <cstddef>
#include <string_view>
#include <vector>

namespace vantil::update {

// Enough for a rotation (the old key, the new one) and a spare; more would only widen what an
// installed copy trusts.
inline constexpr std::size_t kMaxTrustedKeys = 4;

// The key texts of a configured value. A value without a line feed is one key, exactly as
// given. Otherwise each line is one key: a line feed ends a line, a carriage return right before
// it is not part of the line, and a final line feed starts no further line; an empty line is an
// empty key text, which then fails its decoding.
[[nodiscard]] std::vector<std::string_view> split_trusted_keys(std::string_view value);

}  // namespace vantil::update
