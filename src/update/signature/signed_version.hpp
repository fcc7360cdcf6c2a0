#pragma once
// Binds a signature to a release: the version written in the signed trusted comment must be
// the version the feed offers, so a tampered feed cannot pass off another validly signed
// release (an older one, say) under the offered version.
#include <optional>
#include <string_view>

#include "update/update_error.hpp"

namespace vantil::update {

// The rest of the first TAB-separated field that starts with "version:", untrimmed.
[[nodiscard]] std::optional<std::string_view> signed_version_field(std::string_view trusted_comment);

// Leading "v"s aside, equal semantic versions (build metadata included) when both parse;
// otherwise the two texts as given must be identical.
[[nodiscard]] bool versions_match(std::string_view signed_text, std::string_view offered_text);

// No offered version: nothing to compare, only the required field is checked.
Result<void> check_signed_version(std::string_view trusted_comment, std::optional<std::string_view> offered_version,
                                  bool require_signed_version);

}  // namespace vantil::update
