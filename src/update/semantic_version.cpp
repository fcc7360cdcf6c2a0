/*
 * Parses strict version text into numbers and identifier lists, writes it back and puts versions
 * in order. Parsing moves one position through the text: read_number takes each core number, a
 * local step takes the dot between them, and the remainder is split at the first '+' into
 * pre-release and build lists. Ordering compares the core first, then the two lists through
 * compare_lists, which receives the rule for a single identifier as a parameter. Those rules rely
 * on what the parser enforces, such as no leading zeros in numeric pre-release identifiers.
 */
#include "update/semantic_version.hpp"

#include <algorithm>
#include <limits>

namespace vantil::update {
namespace {

// A plain range test: it ignores the locale and, unlike std::isdigit, is defined for negative char
// values.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
// True for empty text as well, so callers rule out empty identifiers first; read_identifiers does.
bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), is_digit);
}

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Reads one number of the version core at `pos`, which ends at `pos` on success.
std::expected<std::uint64_t, std::string> read_number(std::string_view text, std::size_t& pos, std::string_view what) {
    const std::size_t start = pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    // No digit was consumed: either the text ended, as in "1.", or another character stands here,
    // as in "1.x".
    if (pos == start) {
        if (pos >= text.size())
            return std::unexpected("unexpected end of input while parsing " + std::string(what) + " version number");
        return std::unexpected("unexpected character " + quoted(text.substr(pos, 1)) + " while parsing " +
                               std::string(what) + " version number");
    }
    const std::string_view digits = text.substr(start, pos - start);
    // A lone "0" is valid, "01" is not; so each number has one spelling and text() can reproduce
    // it.
    if (digits.size() > 1 && digits[0] == '0')
        return std::unexpected("invalid leading zero in " + std::string(what) + " version number");
    std::uint64_t value = 0;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    for (char c : digits) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, because unsigned arithmetic would wrap silently. With value
        // 1844674407370955161, a next digit of 5 gives exactly the 64-bit maximum and passes; for
        // 6 the bound drops to 1844674407370955160 and the number is refused.
        if (value > (kMax - d) / 10)
            return std::unexpected("value of " + std::string(what) + " version number exceeds u64::MAX");
        value = value * 10 + d;
    }
    return value;
}

// Splits at dots and checks each piece; `pre_release` selects the error wording and the
// leading-zero rule. Identifiers stay text, so a numeric one may be longer than 64 bits can hold.
std::expected<std::vector<std::string>, std::string> read_identifiers(std::string_view part, bool pre_release) {
    const std::string_view what = pre_release ? "pre-release identifier" : "build metadata";
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = part.find('.', start);
        const std::string_view id =
            part.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Catches an empty part ("1.0.0-"), a doubled dot and a trailing dot, since the loop runs
        // once more after each dot.
        if (id.empty()) return std::unexpected("empty identifier segment in " + std::string(what));
        for (char c : id) {
            if (!is_identifier_char(c))
                return std::unexpected("unexpected character " + quoted(std::string_view(&c, 1)) + " in " +
                                       std::string(what));
        }
        // Applies to digit-only pre-release identifiers: "01" is refused, while "0" and "0a" pass.
        // Build identifiers keep their zeros.
        if (pre_release && id.size() > 1 && id[0] == '0' && all_digits(id))
            return std::unexpected("invalid leading zero in pre-release identifier");
        out.emplace_back(id);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

// Digit-only identifiers compare by length, then bytes; they sort before alphanumerics.
std::strong_ordering compare_pre_identifier(std::string_view a, std::string_view b) {
    const bool an = all_digits(a), bn = all_digits(b);
    if (an && bn) {
        // Without leading zeros the longer number is the larger, so "9" sorts before "10" with no
        // conversion that could overflow.
        if (auto c = a.size() <=> b.size(); c != 0) return c;
        return a.compare(b) <=> 0;
    }
    if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

// Build identifiers may carry leading zeros: compare the values, then fewer zeros first.
std::strong_ordering compare_build_identifier(std::string_view a, std::string_view b) {
    const bool an = all_digits(a), bn = all_digits(b);
    if (an && bn) {
        // A value of zero strips to empty text, so "0" and "00" tie on value and are separated by
        // the zero count below.
        const auto strip = [](std::string_view s) {
            const auto nz = s.find_first_not_of('0');
            return nz == std::string_view::npos ? std::string_view{} : s.substr(nz);
        };
        const std::string_view av = strip(a), bv = strip(b);
        if (auto c = av.size() <=> bv.size(); c != 0) return c;
        if (auto c = av.compare(bv) <=> 0; c != 0) return c;
        // Equal values: the count of leading zeros decides, so "7" sorts before "007". Without
        // this step the ordering would call them equal while the defaulted operator== tells them
        // apart.
        return (a.size() - av.size()) <=> (b.size() - bv.size());
    }
    if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

template <class Compare>
std::strong_ordering compare_lists(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                   Compare compare) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (auto c = compare(a[i], b[i]); c != 0) return c;
    }
    // All shared positions are equal, so the shorter list sorts first: "alpha" before "alpha.1".
    return a.size() <=> b.size();
}

}  // namespace

std::expected<SemanticVersion, std::string> SemanticVersion::parse(std::string_view text) {
    if (text.empty()) return std::unexpected("empty string, expected a semver version");
    SemanticVersion v;
    std::size_t pos = 0;
    // Consumes the dot after a number by advancing the same `pos` that read_number uses, so the
    // calls below must keep their order. For "1.2" it fails after the minor number, at the end of
    // the text.
    const auto dot = [&](std::string_view after) -> std::expected<void, std::string> {
        if (pos >= text.size())
            return std::unexpected("unexpected end of input while parsing " + std::string(after) + " version number");
        if (text[pos] != '.')
            return std::unexpected("unexpected character " + quoted(text.substr(pos, 1)) + " after " +
                                   std::string(after) + " version number, expected '.'");
        ++pos;
        return {};
    };
    auto major = read_number(text, pos, "major");
    if (!major) return std::unexpected(major.error());
    if (auto d = dot("major"); !d) return std::unexpected(d.error());
    auto minor = read_number(text, pos, "minor");
    if (!minor) return std::unexpected(minor.error());
    if (auto d = dot("minor"); !d) return std::unexpected(d.error());
    auto patch = read_number(text, pos, "patch");
    if (!patch) return std::unexpected(patch.error());
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;

    std::string_view rest = text.substr(pos);
    if (!rest.empty() && rest[0] != '-' && rest[0] != '+')
        return std::unexpected("unexpected character " + quoted(rest.substr(0, 1)) + " after patch version number");
    // The first '+' ends the pre-release part. A '-' after it belongs to the build, so "1.0.0+a-b"
    // has no pre-release and the single build identifier "a-b".
    const std::size_t plus = rest.find('+');
    if (!rest.empty() && rest[0] == '-') {
        // `rest` still starts with '-', hence the offsets of 1: in "-rc.1+5" the '+' is at 5 and
        // the four characters "rc.1" are taken.
        const std::string_view pre = rest.substr(1, plus == std::string_view::npos ? std::string_view::npos : plus - 1);
        auto ids = read_identifiers(pre, true);
        if (!ids) return std::unexpected(ids.error());
        v.pre_release = std::move(*ids);
    }
    if (plus != std::string_view::npos) {
        auto ids = read_identifiers(rest.substr(plus + 1), false);
        if (!ids) return std::unexpected(ids.error());
        v.build = std::move(*ids);
    }
    return v;
}

// Gives back exactly the text that parse accepted, because leading zeros in the core are refused
// and identifiers are kept verbatim. Empty lists add no '-' or '+'.
std::string SemanticVersion::text() const {
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    const auto join = [&out](char lead, const std::vector<std::string>& ids) {
        if (ids.empty()) return;
        out += lead;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (i) out += '.';
            out += ids[i];
        }
    };
    join('-', pre_release);
    join('+', build);
    return out;
}

// The first difference decides: core numbers, then pre-release, then build.
std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A release sorts after its pre-releases.
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (auto c = compare_lists(a.pre_release, b.pre_release, compare_pre_identifier); c != 0) return c;
    // The build part counts here, unlike SemVer precedence: no build sorts first.
    if (a.build.empty() != b.build.empty())
        return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
    return compare_lists(a.build, b.build, compare_build_identifier);
}

// Only lowercase "v" is removed: "vv1.2.0" becomes "1.2.0", and text made only of "v" becomes
// empty, which parse refuses.
std::string_view strip_leading_v(std::string_view text) {
    const auto first = text.find_first_not_of('v');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

}  // namespace vantil::update
