// Semantic versions: no crash; parse(text(v)) == v and the text form is a fixed point; the
// order is total and agrees with equality. The input holds up to three versions, one a line.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "update/semantic_version.hpp"

using namespace vantil;
using update::SemanticVersion;

namespace {

// Returns the version only after its round trip, so the ordering checks work on values that
// already read back; a refused text yields nullopt.
std::optional<SemanticVersion> checked_parse(std::string_view text) {
    const auto v = SemanticVersion::parse(text);
    if (!v) {
        fuzz::require(!v.error().empty(), "a refusal has a message");
        return std::nullopt;
    }
    // The fixed point is measured from this text, not from the input.
    const std::string canonical = v->text();
    const auto again = SemanticVersion::parse(canonical);
    fuzz::require(again.has_value(), "the text form parses", canonical);
    fuzz::require(*again == *v, "parse(text(v)) == v", canonical);
    fuzz::require(again->text() == canonical, "the text form is a fixed point", canonical);
    // Equality was tested with == above; <=> is a separate operator and must give the same answer.
    fuzz::require((*again <=> *v) == std::strong_ordering::equal, "a version equals its reading", canonical);
    return *v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = fuzz::text_of(data, size);
    std::vector<SemanticVersion> versions;
    // Refused and empty lines use up a turn too: "1.0.0\n\n2.0.0" takes all three, the second with
    // an empty piece.
    for (int i = 0; i < 3 && !rest.empty(); ++i) {
        const auto end = rest.find('\n');
        const std::string_view piece = rest.substr(0, end);
        // The last line needs its own case: npos + 1 wraps to 0, and substr(0) would hand the same
        // text back again.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (auto v = checked_parse(piece)) versions.push_back(std::move(*v));
        (void)update::strip_leading_v(piece);
    }
    // Both loops run over the whole list, so a version also meets itself and each pair is seen in
    // both orders.
    for (const auto& a : versions) {
        for (const auto& b : versions) {
            const auto ab = a <=> b, ba = b <=> a;
            fuzz::require(ab == 0 ? ba == 0 : (ab < 0 ? ba > 0 : ba < 0), "antisymmetric", a.text() + " " + b.text());
            fuzz::require((ab == 0) == (a == b), "order and equality agree", a.text() + " " + b.text());
            for (const auto& c : versions) {
                // Transitivity is demanded only when a <= b and b <= c both hold; other triples
                // say nothing about a and c.
                if (ab <= 0 && (b <=> c) <= 0)
                    fuzz::require((a <=> c) <= 0, "transitive", a.text() + " " + b.text() + " " + c.text());
            }
        }
    }
    return 0;
}
