/*
 * Checks three things: how feed text becomes a release manifest, how repeated JSON keys are noted
 * along the way, and how RFC 3339 date-times are read. The manifest tests go through read(), which
 * parses the text and hands the outcome to read_release_document(). Repeated keys and excessive
 * nesting do not fail the parse: the parser notes them, and the reader turns them into an error of
 * the document. The parser and the date reader are also called directly, which shows details the
 * manifest does not carry, such as the place of a repeat or the separate fields of a date.
 */
#include <gtest/gtest.h>

#include "update/feed/release_document.hpp"
#include "update/feed/rfc3339.hpp"

namespace vantil::update {
namespace {

// A text the parser refuses comes back as kind Http. A test that expects ReleaseDocument therefore
// also proves that the parse succeeded and that read_release_document() found the fault.
Result<UpdateManifest> read(std::string_view text) {
    const auto parsed = parse_json_noting_repeats(text);
    if (!parsed) return fail(ErrorKind::Http, parsed.error());
    return read_release_document(*parsed);
}

// One or two leading `v` letters are dropped, and `name` serves when `version` is absent. In
// `vv2.7.0-rc.1+b5` only the prefix goes; the pre-release and build parts stay.
TEST(ReadReleaseDocument, VersionForms) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"version": "2.7.0", "url": "https://x/a", "signature": "s"})", "2.7.0"},
        {R"({"version": "v2.7.0", "url": "https://x/a", "signature": "s"})", "2.7.0"},
        {R"({"version": "vv2.7.0-rc.1+b5", "url": "https://x/a", "signature": "s"})", "2.7.0-rc.1+b5"},
        {R"({"name": "v2.7.0", "url": "https://x/a", "signature": "s"})", "2.7.0"},
    };
    for (const auto& [text, version] : cases) {
        SCOPED_TRACE(text);
        const auto m = read(text);
        ASSERT_TRUE(m) << m.error().message;
        EXPECT_EQ(m->version.text(), version);
    }
}

TEST(ReadReleaseDocument, Forms) {
    // Per-platform form: top-level url and signature are dropped.
    const auto per_platform = read(R"({"version": "2.7.0", "url": "https://top/x", "signature": "top",
        "platforms": {"windows-x86_64": {"url": "https://p/w.exe", "signature": "sig", "extra": 1}}})");
    ASSERT_TRUE(per_platform) << per_platform.error().message;
    ASSERT_TRUE(per_platform->platforms);
    // A manifest holds either the platform map or the single package. A `platforms` object decides
    // for the map even when a complete top-level package stands beside it.
    EXPECT_FALSE(per_platform->single);
    EXPECT_EQ(per_platform->platforms->at("windows-x86_64").url, "https://p/w.exe");
    EXPECT_EQ(per_platform->platforms->at("windows-x86_64").signature, "sig");

    // "platforms": null is the single-package form.
    const auto single = read(R"({"version": "2.7.0", "platforms": null, "url": "https://top/x", "signature": "top",
        "notes": null, "pub_date": null})");
    ASSERT_TRUE(single) << single.error().message;
    EXPECT_FALSE(single->platforms);
    ASSERT_TRUE(single->single);
    EXPECT_EQ(single->single->url, "https://top/x");
    EXPECT_FALSE(single->notes);
    EXPECT_FALSE(single->pub_date);

    const auto dated = read(R"({"version": "2.7.0", "notes": "n", "pub_date": "2026-02-29T23:59:60.25-05:30",
        "url": "https://top/x", "signature": "s"})");
    EXPECT_FALSE(dated);  // 2026 is no leap year
    // 2028 is divisible by 4 and not by 100, so 29 February exists. Second 60 is judged by the
    // clock time as written: 23:59:60 passes although with the offset -05:30 it is 05:29:60 in
    // UTC. The manifest keeps the text as it came, fraction and offset included.
    const auto leap = read(R"({"version": "2.7.0", "notes": "n", "pub_date": "2028-02-29T23:59:60.25-05:30",
        "url": "https://top/x", "signature": "s"})");
    ASSERT_TRUE(leap) << leap.error().message;
    EXPECT_EQ(leap->notes.value_or(""), "n");
    EXPECT_EQ(leap->pub_date.value_or(""), "2028-02-29T23:59:60.25-05:30");
}

// A build reads a document written for later builds: keys it does not know (such as "rollout"
// for a build that predates it) change nothing of what it reads, whatever their values.
TEST(ReadReleaseDocument, IgnoresKeysItDoesNotKnow) {
    // Written without the outer braces so that further keys can be joined on after a comma; each
    // use adds the braces itself.
    const std::string base = R"("version": "2.7.0", "platforms": {"windows-x86_64": {"url": "https://p/w.exe",
        "signature": "sig"}})";
    const auto plain = read("{" + base + "}");
    ASSERT_TRUE(plain) << plain.error().message;
    for (const char* extra : {R"("rollout": 5)", R"("rollout": "five")", R"("rollout": {"percent": 5})",
                              R"("staging": [1, 2], "mandatory": true)"}) {
        SCOPED_TRACE(extra);
        const auto m = read("{" + base + ", " + extra + "}");
        ASSERT_TRUE(m) << m.error().message;
        EXPECT_EQ(m->version, plain->version);
        ASSERT_TRUE(m->platforms);
        EXPECT_EQ(m->platforms->at("windows-x86_64").url, "https://p/w.exe");
        EXPECT_EQ(m->platforms->size(), 1u);
    }
}

TEST(ReadReleaseDocument, RolloutValues) {
    const std::string problem_end = ", expected an integer from 0 to 100; the release is offered to no installation";
    // What counts is the JSON type as well as the number. `-0` is an integer equal to 0 and
    // passes, while `5.0` and `1e1` are floating-point values and fail although they equal whole
    // numbers. 18446744073709551615 is 2^64 - 1, which would turn into -1 or another wrong number
    // if it were narrowed before the range check.
    const struct {
        const char* value;  // none: the key is absent
        unsigned percent;
        bool problem;
    } cases[] = {
        {nullptr, 100, false}, {"null", 100, false},
        {"0", 0, false},       {"5", 5, false},
        {"100", 100, false},   {"-0", 0, false},
        {"101", 0, true},      {"-1", 0, true},
        {"5.0", 0, true},      {"1e1", 0, true},
        {"\"50\"", 0, true},   {"true", 0, true},
        {"[50]", 0, true},     {"18446744073709551615", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "absent");
        // Left without its closing brace so that the `rollout` key can be added; the call to
        // read() supplies the brace.
        std::string text = R"({"version": "2.7.0", "url": "https://x/a", "signature": "s")";
        if (c.value) text += std::string(R"(, "rollout": )") + c.value;
        const auto m = read(text + "}");
        ASSERT_TRUE(m) << m.error().message;  // never an error of the document
        // With a bad value the percentage is 0 and not the default of 100, so a mistake in the
        // feed holds the release back instead of giving it to everybody.
        EXPECT_EQ(m->rollout.percent, c.percent);
        EXPECT_EQ(m->rollout.problem.has_value(), c.problem);
        if (c.problem) {
            // The message quotes the value as the JSON library writes it, not as the feed spelled
            // it: `1e1` appears as `10.0`. Parsing and dumping the case's text gives the same
            // form.
            EXPECT_EQ(*m->rollout.problem, std::string("invalid value for `rollout`: ") +
                                               nlohmann::json::parse(c.value).dump() + problem_end);
        }
    }
}

TEST(ReadReleaseDocument, Rejections) {
    // The exact messages also fix the order of the checks. With `url` and `signature` both null
    // the `url` is reported, and null counts as absent. `version` together with `name` is a
    // duplicate because both fill one field. A missing `url` is worded differently at the top
    // level and inside a platform entry.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"url": "https://x/a", "signature": "s"})", "missing field `version`"},
        {R"({"version": "2.7.0"})", "the `url` field was not set on the updater response"},
        {R"({"version": "2.7.0", "signature": "s"})", "the `url` field was not set on the updater response"},
        {R"({"version": "2.7.0", "url": "https://x/a"})", "the `signature` field was not set on the updater response"},
        {R"({"version": "2.7.0", "url": null, "signature": null})",
         "the `url` field was not set on the updater response"},
        {R"({"version": "2.7.0", "version": "2.8.0", "url": "https://x/a", "signature": "s"})",
         "duplicate field `version`"},
        {R"({"version": "2.7.0", "name": "2.8.0", "url": "https://x/a", "signature": "s"})",
         "duplicate field `version`"},
        {R"({"version": "2.7.0", "url": "relative/a", "signature": "s"})", "relative URL without a base"},
        {R"({"version": "2.7.0", "platforms": {"w": {"url": "/a", "signature": "s"}}})", "relative URL without a base"},
        {R"({"version": "2.7.0", "platforms": {"w": {"signature": "s"}}})", "missing field `url`"},
        {R"({"version": "2.7.0", "platforms": {"w": {"url": "https://x/a"}}})", "missing field `signature`"},
        {R"({"version": "2.7.0", "pub_date": "2026-13-01T00:00:00Z", "url": "https://x/a", "signature": "s"})",
         "invalid value for `pub_date`: the month is out of range"},
        {R"({"version": "2.7.0", "pub_date": "2026-03-01T00:00:00", "url": "https://x/a", "signature": "s"})",
         "invalid value for `pub_date`: the offset from UTC is missing"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const auto m = read(text);
        ASSERT_FALSE(m);
        // The kind matters beyond the message: the feed client goes on to its next endpoint after
        // a ReleaseDocument error, but ends the check when a reply is no JSON.
        EXPECT_EQ(m.error().kind, ErrorKind::ReleaseDocument);
        EXPECT_EQ(m.error().message, message);
    }
    // A package URL longer than any server takes is refused when the document is read.
    const auto long_url =
        read(R"({"version": "2.7.0", "url": "https://x/)" + std::string(1 << 20, 'a') + R"(", "signature": "s"})");
    ASSERT_FALSE(long_url);
    EXPECT_EQ(long_url.error().kind, ErrorKind::ReleaseDocument);
    EXPECT_EQ(long_url.error().message, "URL too long: 1048586 bytes (the limit is 16384)");
    // Only the kind is fixed for these.
    for (const char* text :
         {R"([1])", R"("2.7.0")", R"({"version": 2, "url": "https://x/a", "signature": "s"})",
          R"({"version": "2.7", "url": "https://x/a", "signature": "s"})",
          R"({"version": "2.7.0", "notes": 5, "url": "https://x/a", "signature": "s"})",
          R"({"version": "2.7.0", "platforms": []})", R"({"version": "2.7.0", "platforms": {"w": 1}})"}) {
        SCOPED_TRACE(text);
        const auto m = read(text);
        ASSERT_FALSE(m);
        // These texts are valid JSON of the wrong shape: a top level that is no object, a field of
        // the wrong type, or a version with two parts instead of three.
        EXPECT_EQ(m.error().kind, ErrorKind::ReleaseDocument);
    }
}

// {"version": ..., "x": {"k": 0, "k": 0, ..., "n": {...}}} with `depth` nested objects.
std::string nested(std::size_t depth, std::size_t repeats) {
    // One opening level with its repeated keys; the next level becomes the value of `n`. With
    // `repeats` = 2000 the key `k` occurs 2000 times in each such object.
    std::string level = "{";
    for (std::size_t i = 0; i < repeats; ++i) level += R"("k": 0, )";
    level += R"("n": )";
    std::string text = R"({"version": "2.7.0", "url": "https://x/a", "signature": "s", "x": )";
    for (std::size_t i = 0; i < depth; ++i) text += level;
    // The innermost `{}` is a level of its own, so the whole text nests depth + 2 levels: the
    // document, `depth` objects and this one.
    text += "{}" + std::string(depth, '}') + "}";
    return text;
}

TEST(ReadReleaseDocument, NestingIsLimitedAndRepeatsAreFoundAtAnyDepth) {
    // The limit counts the document itself: 127 objects below the top are the most it takes.
    const auto deepest = read(nested(126, 0));
    // nested(126, 0) has 1 + 126 + 1 = 128 levels, exactly the limit; nested(127, 0) below has
    // 129.
    EXPECT_TRUE(deepest) << deepest.error().message;
    // The two huge inputs would exhaust the stack of a parser that recursed without a limit. The
    // million brackets are never closed, so the nesting has to be noticed before the end of the
    // text, or the outcome would be a syntax error of kind Http.
    for (const std::string& text : {nested(127, 0), nested(100000, 0), std::string(1000000, '[')}) {
        // Only the size is traced, as the texts run to a megabyte.
        SCOPED_TRACE(text.size());
        const auto m = read(text);
        ASSERT_FALSE(m);
        EXPECT_EQ(m.error().kind, ErrorKind::ReleaseDocument);
        EXPECT_EQ(m.error().message, "the document nests more than 128 levels deep");
    }
    // Many repeats at every level: linear work, and the first one decides.
    const auto repeated = read(nested(120, 2000));
    // The repeats lie under `x`, a key the reader does not know. Unknown keys are ignored, but a
    // repeat inside them still refuses the document.
    ASSERT_FALSE(repeated);
    EXPECT_EQ(repeated.error().message, "duplicate field `k`");

    const std::string key(100000, 'k');
    const auto long_key = read(R"({")" + key + R"(": 1, ")" + key + R"(": 2, "version": "2.7.0"})");
    ASSERT_FALSE(long_key);
    // A long key is cut to its first 1024 bytes, followed by its full length. `url` is missing
    // here too, so the repeat is reported ahead of missing fields.
    EXPECT_EQ(long_key.error().message, "duplicate field `" + key.substr(0, 1024) + "... (100000 bytes)`");
}

TEST(ParseJsonNotingRepeats, TellsWhereEachRepeatIs) {
    const auto parsed = parse_json_noting_repeats(
        R"({"a": 1, "a": 2, "w": {"b": 1, "b": 2, "v": [{"c": 1, "c": 2}]}, "x": [[{"d": 1, "d": 2}]]})");
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_EQ(parsed->repeats.size(), 4u);
    const auto& r = parsed->repeats;
    // The repeats are listed in the order they occur in the text, which the indexes below rely on.
    EXPECT_EQ(r[0].key + r[1].key + r[2].key + r[3].key, "abcd");
    EXPECT_TRUE(parsed->repeated_at(r[0], {}));
    EXPECT_TRUE(parsed->repeated_at(r[1], {"w"}));
    EXPECT_TRUE(parsed->repeated_at(r[2], {"w", "v"}));  // arrays are skipped
    EXPECT_TRUE(parsed->repeated_at(r[3], {"x"}));
    EXPECT_FALSE(parsed->repeated_at(r[0], {"w"}));
    EXPECT_FALSE(parsed->repeated_at(r[1], {}));
    EXPECT_FALSE(parsed->repeated_at(r[2], {"v"}));
    // A path must match in full from the root: neither the tail {"v"} nor a longer path ending in
    // {"w", "v"} is accepted.
    EXPECT_FALSE(parsed->repeated_at(r[2], {"x", "w", "v"}));
}

TEST(ParseRfc3339, AcceptsDateTimesWithOffset) {
    const std::pair<const char*, DateTime> cases[] = {
        {"2026-03-01T12:30:45Z", {2026, 3, 1, 12, 30, 45, 0, 0}},
        {"2026-03-01t12:30:45z", {2026, 3, 1, 12, 30, 45, 0, 0}},
        {"2026-12-31T23:59:59.123456789+01:00", {2026, 12, 31, 23, 59, 59, 123456789, 60}},
        {"2026-01-01T00:00:00.5-23:59", {2026, 1, 1, 0, 0, 0, 500000000, -(23 * 60 + 59)}},
        {"2000-02-29T00:00:00Z", {2000, 2, 29, 0, 0, 0, 0, 0}},
        {"2026-06-30T23:59:60Z", {2026, 6, 30, 23, 59, 60, 0, 0}},
    };
    // The last two numbers of each expected value are nanoseconds and the offset in minutes: `.5`
    // gives 500000000, `+01:00` gives 60 and `-23:59` gives -(23 * 60 + 59) = -1439. 2000 is a
    // leap year because it is divisible by 400.
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto dt = parse_rfc3339(text);
        ASSERT_TRUE(dt) << dt.error();
        EXPECT_EQ(*dt, expected);
    }
}

// Many of these differ from an accepted text in one place. 12:30:60 is refused although 23:59:60
// passes, since second 60 may only follow 23:59. 1900 is divisible by 100 but not by 400, so it
// has no 29 February. The whole text must be used up: a space before or after is an error.
TEST(ParseRfc3339, RefusesEverythingElse) {
    for (const char* text :
         {"", "2026-03-01", "2026-03-01T12:30:45", "2026-03-01 12:30:45Z", "2026-3-01T12:30:45Z",
          "2026-13-01T00:00:00Z", "2026-00-01T00:00:00Z", "2026-04-31T00:00:00Z", "1900-02-29T00:00:00Z",
          "2026-03-01T24:00:00Z", "2026-03-01T12:60:00Z", "2026-03-01T12:30:60Z", "2026-03-01T12:30:45.Z",
          "2026-03-01T12:30:45+0100", "2026-03-01T12:30:45+24:00", "2026-03-01T12:30:45Z ", " 2026-03-01T12:30:45Z",
          "2026-03-01T12:30:45+01:00x"}) {
        SCOPED_TRACE(text);
        const auto dt = parse_rfc3339(text);
        ASSERT_FALSE(dt);
        EXPECT_FALSE(dt.error().empty());
    }
}

}  // namespace
}  // namespace vantil::update
