/*
 * Pins down which version texts parse, how they print back and how two versions compare. Most
 * tests go through a helper that parses a text and records a failure if it is refused, then look
 * at the fields, the printed text or the ordering. The last test repeats the parse and order
 * checks on lists read from a JSON file. Core numbers are limited to 64 bits, so that test first
 * works out from the text alone whether a listed version has to be refused.
 */
#include "update/semantic_version.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/test_paths.hpp"

using vantil::update::SemanticVersion;

namespace {

// For texts that should parse. A refusal is recorded as a non-fatal failure and a default version
// is returned, so the calling test runs on and may report follow-up mismatches.
SemanticVersion v(std::string_view text) {
    auto parsed = SemanticVersion::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text << ": " << (parsed ? "" : parsed.error());
    return parsed.value_or(SemanticVersion{});
}

// True when a core number of the text does not fit in 64 bits, which we refuse by design.
bool exceeds_u64(std::string_view text) {
    const std::string_view core = text.substr(0, text.find_first_of("-+"));
    std::size_t start = 0;
    // Using <= also looks at an empty piece after a trailing dot. After the last number start
    // becomes size + 1, which ends the loop.
    while (start <= core.size()) {
        const std::size_t dot = std::min(core.find('.', start), core.size());
        const std::string_view n = core.substr(start, dot - start);
        // The largest 64-bit value has 20 digits, and digit strings of equal length compare as
        // text just as they do as numbers: 18446744073709551616 is greater in its last digit and
        // counts as too large. This relies on numbers without leading zeros.
        if (n.size() > 20 || (n.size() == 20 && n > "18446744073709551615")) return true;
        start = dot + 1;
    }
    return false;
}

}  // namespace

TEST(SemanticVersionParse, CanonicalTextRoundTrips) {
    // Leading zeros are kept in build metadata, as in 2.6.0+01, while the pre-release form
    // 2.6.0-01 is refused in the malformed list below.
    for (const char* text : {"0.0.0", "2.6.0", "2.7.0-rc.1+build.5", "1.0.0-x-y-z.--", "2.6.0+01", "1.0.0+21AF26D3----117B344092BD",
                             "18446744073709551615.0.0", "1.0.0-0.3.7", "1.0.0-alpha0.valid"}) {
        EXPECT_EQ(v(text).text(), text);
    }
}

TEST(SemanticVersionParse, FieldsAreSplit) {
    const SemanticVersion parsed = v("2.7.0-rc.1+build.05");
    EXPECT_EQ(parsed.major, 2u);
    EXPECT_EQ(parsed.minor, 7u);
    EXPECT_EQ(parsed.patch, 0u);
    EXPECT_EQ(parsed.pre_release, (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(parsed.build, (std::vector<std::string>{"build", "05"}));
}

TEST(SemanticVersionParse, RejectsMalformedTextWithAMessage) {
    for (const char* text : {"", "2.06.0", "2.6", "2.6.0.1", " 2.6.0", "2.6.0 ", "2.6.0-01", "v2.6.0", "2.6.0-", "2.6.0+",
                             "2.6.0-a..b", "2.6.0-a.", "2.6.0+a.", "2.6.0-+b", "2.6.0+a+b", "2.6.0-a_b", "01.0.0", "2.6.x",
                             "18446744073709551616.0.0", "1.2.3\n", "2.6.0-é"}) {
        const auto parsed = SemanticVersion::parse(text);
        // This must be fatal, because the next line reads the error, which does not exist when
        // parsing succeeded.
        ASSERT_FALSE(parsed.has_value()) << '"' << text << '"';
        EXPECT_FALSE(parsed.error().empty()) << '"' << text << '"';
    }
}

// The parser itself refuses v2.6.0, so a caller has to strip first. The result can be empty, as
// for vvv.
TEST(SemanticVersionParse, CallersStripEveryLeadingV) {
    EXPECT_EQ(v(vantil::update::strip_leading_v("v2.7.0")).text(), "2.7.0");
    EXPECT_EQ(v(vantil::update::strip_leading_v("vv2.7.0")).text(), "2.7.0");
    EXPECT_EQ(vantil::update::strip_leading_v("vvv"), "");
    EXPECT_EQ(vantil::update::strip_leading_v("2.7.0"), "2.7.0");
}

TEST(SemanticVersionOrder, StrictlyIncreasingChains) {
    // Build metadata takes part in the order here, unlike in SemVer precedence. Numeric
    // identifiers compare by value (9 before 10) and come before alphanumeric ones. With equal
    // values the one with more leading zeros is greater, which puts 1 before 01 before 2. The last
    // chain would fail with signed 64-bit numbers, where its second value turns negative.
    const std::vector<std::vector<const char*>> chains = {
        {"2.6.0-beta.1", "2.6.0"},
        {"2.6.0-beta.2", "2.6.0-beta.11"},
        {"2.6.0-alpha", "2.6.0-alpha.1"},
        {"2.6.0-1", "2.6.0-alpha"},
        {"2.6.0", "2.6.0+1", "2.6.0+01", "2.6.0+2"},
        {"2.6.0+1", "2.6.0+a"},
        {"2.6.0+a", "2.6.0+a.1"},
        {"2.6.0+abc", "2.6.0+abd"},
        {"2.6.0+9", "2.6.0+10"},
        {"2.5.9", "2.6.0-rc.1", "2.6.0", "2.6.0+build", "2.6.1", "2.7.0", "10.0.0"},
        {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"},
        {"9223372036854775807.0.0", "18446744073709551615.0.0"},
    };
    for (const auto& chain : chains) {
        // Compares neighbours only. Writing i + 1 < size avoids the unsigned wrap that size - 1
        // would give for an empty chain.
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            EXPECT_LT(v(chain[i]), v(chain[i + 1])) << chain[i] << " < " << chain[i + 1];
            EXPECT_GT(v(chain[i + 1]), v(chain[i])) << chain[i + 1] << " > " << chain[i];
            EXPECT_NE(v(chain[i]), v(chain[i + 1]));
        }
    }
}

TEST(SemanticVersionOrder, EqualExactlyWhenAllFieldsAreEqual) {
    EXPECT_EQ(v("2.6.0"), v("2.6.0"));
    EXPECT_EQ(v("2.6.0-rc.1+b.2") <=> v("2.6.0-rc.1+b.2"), std::strong_ordering::equal);
    EXPECT_NE(v("2.6.0+1"), v("2.6.0"));
    EXPECT_NE(v("2.6.0+1"), v("2.6.0+01"));
}

TEST(SemanticVersionVectors, SemverOrgListsAndPrecedence) {
    const auto doc = nlohmann::json::parse(vantil::test::read_text(vantil::test::vectors("semver-org/semver_org_cases.json")));
    for (const auto& key : {"valid", "spec_examples_valid"}) {
        for (const auto& item : doc.at(key)) {
            const std::string text = item.get<std::string>();
            const auto parsed = SemanticVersion::parse(text);
            // A text can be valid by the SemVer grammar, which sets no limit on numbers, and still
            // be refused here for its size.
            if (exceeds_u64(text)) {
                EXPECT_FALSE(parsed.has_value()) << text;
            } else {
                ASSERT_TRUE(parsed.has_value()) << text << ": " << parsed.error();
                EXPECT_EQ(parsed->text(), text);
            }
        }
    }
    for (const auto& key : {"invalid", "extra_invalid_from_issue_232"}) {
        for (const auto& item : doc.at(key)) {
            EXPECT_FALSE(SemanticVersion::parse(item.get<std::string>()).has_value()) << item;
        }
    }
    for (const auto& chain : doc.at("precedence_chains")) {
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            EXPECT_LT(v(chain[i].get<std::string>()), v(chain[i + 1].get<std::string>())) << chain[i] << " < " << chain[i + 1];
        }
    }
}
