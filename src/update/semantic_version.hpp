#pragma once
// The program's one version value: SemVer 2.0.0 syntax with 64-bit numbers, a canonical
// text form, and a total order in which the build part counts (2.6.0+1 > 2.6.0).

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vantil::update {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::vector<std::string> build;

    // Strict: nothing is trimmed; callers that accept a leading "v" strip it first.
    // A failure carries the parser's message.
    static std::expected<SemanticVersion, std::string> parse(std::string_view text);

    [[nodiscard]] std::string text() const;

    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
    friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
};

// Removes every leading "v" character, as the feed and the signature check do.
[[nodiscard]] std::string_view strip_leading_v(std::string_view text);

}  // namespace vantil::update
