/*
 * Checks how JSON settings for the updater become either a settings value or an UpdateError. Input
 * goes in as text or as an already parsed JSON object. The text form matters for repeated keys,
 * because a parsed object holds each key once and the repeat is gone by then. The tests first
 * cover what is accepted, with its defaults and limits, then the refusals with their kind and,
 * where it is fixed, the exact message, and last the form in which endpoints are stored. They
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "update/update_settings_reader.hpp"

namespace vantil::update {
namespace {

// Compared in full by the rejection rows, so a change of wording in the reader must be repeated
// here.
constexpr const char* kInsecure = "The configured updater endpoint must use a secure protocol like `https`.";

// Both texts hold the same values and must give the same settings. The flags are all true because
// false is their default: a spelling that the reader did not know would be ignored and show up as
// false.
TEST(ReadUpdateSettings, ReadsBothSpellingsOfEveryKey) {
    const char* camel = R"({"endpoints": ["https://feed.example/latest.json"], "pubkey": "KEY",
        "windows": {"installMode": "quiet", "installerArgs": ["/a", "/b"]},
        "dangerousInsecureTransportProtocol": true, "dangerousAcceptInvalidCerts": true,
        "dangerousAcceptInvalidHostnames": true, "requireSignedVersion": true, "allowDowngrades": true})";
    const char* kebab = R"({"endpoints": ["https://feed.example/latest.json"], "pubkey": "KEY",
        "windows": {"install-mode": "quiet", "installer-args": ["/a", "/b"]},
        "dangerous-insecure-transport-protocol": true, "dangerous-accept-invalid-certs": true,
        "dangerous-accept-invalid-hostnames": true, "require-signed-version": true, "allow-downgrades": true})";
    for (const char* text : {camel, kebab}) {
        // The explicit string_view selects the form that parses text. The other form takes a
        // parsed nlohmann::json, to which a plain character pointer could convert as well.
        const auto s = read_update_settings(std::string_view(text));
        ASSERT_TRUE(s) << s.error().message;
        EXPECT_EQ(s->endpoints, std::vector<std::string>{"https://feed.example/latest.json"});
        EXPECT_EQ(s->pubkey, "KEY");
        ASSERT_TRUE(s->windows);
        EXPECT_EQ(s->windows->install_mode, InstallMode::Quiet);
        // The extra parentheses are needed: without them the macro would split its arguments at
        // the comma inside the braces.
        EXPECT_EQ(s->windows->installer_args, (std::vector<std::string>{"/a", "/b"}));
        EXPECT_TRUE(s->dangerous_insecure_transport_protocol);
        EXPECT_TRUE(s->dangerous_accept_invalid_certs);
        EXPECT_TRUE(s->dangerous_accept_invalid_hostnames);
        EXPECT_TRUE(s->require_signed_version);
        EXPECT_TRUE(s->allow_downgrades);
    }
}

// An unknown key is ignored, not refused, so settings written for another release of the program
// can still be read.
TEST(ReadUpdateSettings, DefaultsAndTheShippedShape) {
    const auto s = read_update_settings(std::string_view(
        R"({"endpoints": ["https://studio.example/downloads/latest.json"], "pubkey": "K", "windows": {"installMode": "passive"}, "unknownKey": 5})"));
    ASSERT_TRUE(s) << s.error().message;
    ASSERT_TRUE(s->windows);
    EXPECT_EQ(s->windows->install_mode, InstallMode::Passive);
    EXPECT_TRUE(s->windows->installer_args.empty());
    // The expression is true as soon as one of the five flags is, so this single line checks that
    // each defaults to false.
    EXPECT_FALSE(s->dangerous_insecure_transport_protocol || s->dangerous_accept_invalid_certs ||
                 s->dangerous_accept_invalid_hostnames || s->require_signed_version || s->allow_downgrades);

    // Only the public key is required. A missing windows object leaves the optional empty instead
    // of filling in default values, so code that uses it must test for it first.
    const auto minimal = read_update_settings(std::string_view(R"({"pubkey": "K"})"));
    ASSERT_TRUE(minimal) << minimal.error().message;
    EXPECT_TRUE(minimal->endpoints.empty());  // passes here, refused later by create
    EXPECT_FALSE(minimal->windows);
}

TEST(ReadUpdateSettings, InstallModeValues) {
    const std::pair<const char*, InstallMode> modes[] = {
        {"basicUi", InstallMode::BasicUi}, {"quiet", InstallMode::Quiet}, {"passive", InstallMode::Passive}};
    for (const auto& [name, mode] : modes) {
        // The raw string stops just after the opening quote of the value. The mode name and the
        // closing characters complete it to, for example, {"pubkey": "K", "windows":
        // {"installMode": "quiet"}}.
        const std::string text = std::string(R"({"pubkey": "K", "windows": {"installMode": ")") + name + "\"}}";
        const auto s = read_update_settings(std::string_view(text));
        ASSERT_TRUE(s) << s.error().message;
        EXPECT_EQ(s->windows->install_mode, mode);
    }
}

// The limit counts lines, not distinct or usable keys. "A" followed by five line feeds is five
// keys, A and four empty ones, since the last line feed only ends the fifth line. Four keys that
// each end in CRLF are still four and pass.
TEST(ReadUpdateSettings, PubkeyHoldsUpToFourKeysOnePerLine) {
    const struct {
        const char* pubkey;  // JSON string contents
        bool accepted;
    } cases[] = {
        {"A", true},
        {"A\\nB", true},
        {"A\\r\\nB\\r\\nC\\r\\nD\\r\\n", true},
        {"A\\nB\\nC\\nD\\nE", false},
        {"A\\n\\n\\n\\n\\n", false},  // empty lines are keys too (each then fails its decoding)
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"pubkey": ")") + c.pubkey + "\"}";
        const auto s = read_update_settings(std::string_view(text));
        EXPECT_EQ(s.has_value(), c.accepted) << c.pubkey;
        if (s) {
            // The value is kept whole, line endings included, and is not split or tidied by the
            // reader. Parsing the same text again turns the JSON escapes into the real characters
            // to compare with.
            EXPECT_EQ(s->pubkey, nlohmann::json::parse(text)["pubkey"].get<std::string>());
        } else {
            // The number in the message is the count found. Both refused rows hold five keys; a
            // row with another count would need its own message.
            EXPECT_EQ(s.error(),
                      UpdateError::of(ErrorKind::Settings, "`pubkey` holds 5 keys, at most 4 may be trusted at once"))
                << c.pubkey;
        }
    }
}

struct Rejection {
    const char* text;
    ErrorKind kind;
    const char* message;  // exact text, or nullptr when only the kind is fixed
};

TEST(ReadUpdateSettings, Rejections) {
    const Rejection cases[] = {
        {R"({"endpoints": []})", ErrorKind::Settings, "missing field `pubkey`"},
        {R"({"pubkey": "a", "pubkey": "b"})", ErrorKind::Settings, "duplicate field `pubkey`"},
        {R"({"pubkey": "a", "endpoints": [], "endpoints": []})", ErrorKind::Settings, "duplicate field `endpoints`"},
        {R"({"pubkey": "a", "allowDowngrades": true, "allow-downgrades": false})", ErrorKind::Settings,
         "duplicate field `allowDowngrades`"},
        {R"({"pubkey": "a", "windows": {"installMode": "quiet", "install-mode": "quiet"}})", ErrorKind::Settings,
         "duplicate field `installMode`"},
        {R"({"pubkey": "a", "windows": {"installerArgs": [], "installerArgs": []}})", ErrorKind::Settings,
         "duplicate field `installerArgs`"},
        {R"({"pubkey": "a", "windows": {"installMode": "silent"}})", ErrorKind::Settings, nullptr},
        {R"({"pubkey": "a", "endpoints": ["downloads/latest.json"]})", ErrorKind::Settings, nullptr},
        {R"({"pubkey": "a", "endpoints": "https://x/"})", ErrorKind::Settings, nullptr},
        {R"({"pubkey": 5})", ErrorKind::Settings, nullptr},
        {R"({"pubkey": "a", "allowDowngrades": "yes"})", ErrorKind::Settings, nullptr},
        {R"([1, 2])", ErrorKind::Settings, nullptr},
        {R"({"pubkey": )", ErrorKind::Settings, nullptr},
        {R"({"pubkey": "a", "endpoints": ["http://feed.example/latest.json"]})", ErrorKind::InsecureEndpoint,
         kInsecure},
        {R"({"pubkey": "a", "endpoints": ["https://ok.example/", "ftp://feed.example/x"]})",
         ErrorKind::InsecureEndpoint, kInsecure},
        // The reader lower-cases the scheme, and the rule compares after that.
        {R"({"pubkey": "a", "endpoints": ["HTTP://feed.example/"]})", ErrorKind::InsecureEndpoint, kInsecure},
        // A host whose escapes decode to a control byte or to digits would fail or change later.
        {R"({"pubkey": "a", "endpoints": ["https://ex%7Fample.com/"]})", ErrorKind::Settings, nullptr},
        {R"({"pubkey": "a", "endpoints": ["https://user:pw@%31%32%33/"]})", ErrorKind::Settings,
         "invalid endpoint `https://***@%31%32%33/`: URL reads differently when read again: `https://***@123/` reads "
         "as `https://***@0.0.0.123/`"},
        {R"({"pubkey": "a", "windows": {"installMode": "quiet", "installMode": "quiet", "x": 1}})", ErrorKind::Settings,
         "duplicate field `installMode`"},
        {R"({"pubkey": "a", "x": [)"
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
         ErrorKind::Settings, "the document nests more than 128 levels deep"},
    };
    for (const auto& c : cases) {
        // Adds the row's JSON to each failure reported in this pass, including the one that ends
        // the test.
        SCOPED_TRACE(c.text);
        const auto s = read_update_settings(std::string_view(c.text));
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().kind, c.kind) << s.error().message;
        if (c.message != nullptr) {
            EXPECT_EQ(s.error().message, c.message);
        }
    }
}

// Repeats are refused only among the top-level keys and directly inside the top-level windows
// object. The nested windows object also gives installMode a number, which would be refused if the
// reader took it for the real one.
TEST(ReadUpdateSettings, RepeatsElsewhereAreLeftToTheirOwners) {
    // Keys repeated in objects the reader ignores, even one named "windows" further down.
    const auto s = read_update_settings(std::string_view(
        R"({"pubkey": "a", "x": {"k": 1, "k": 2, "windows": {"installMode": 1, "installMode": 2}},
            "windows": {"installMode": "quiet", "y": [{"installMode": 1, "installMode": 2}]}})"));
    ASSERT_TRUE(s) << s.error().message;
    ASSERT_TRUE(s->windows);
    EXPECT_EQ(s->windows->install_mode, InstallMode::Quiet);
}

TEST(ReadUpdateSettings, QuotedInputIsCut) {
    // With one byte per character, the cut at 1024 falls between two characters. The message keeps
    // the first 1024 bytes and adds the full length, so an oversized value cannot flood a log
    // while its size stays visible.
    const std::string variant(5000, 'q');
    const std::string text = R"({"pubkey": "a", "windows": {"installMode": ")" + variant + R"("}})";
    const auto s = read_update_settings(std::string_view(text));
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message,
              "unknown variant `" + variant.substr(0, 1024) +
                  "... (5000 bytes)` for `installMode`, expected one of `basicUi`, `quiet`, `passive`");
}

// The rejection table refuses an upper-case HTTP endpoint like this one, so the flag alone makes
// the difference here. Either spelling must lift the rule, and the scheme is still stored in lower
// case.
TEST(ReadUpdateSettings, InsecureEndpointsAllowedOnlyByTheirFlag) {
    for (const char* flag : {"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol"}) {
        const std::string text =
            std::string(R"({"pubkey": "a", "endpoints": ["HTTP://feed.example/x"], ")") + flag + "\": true}";
        const auto s = read_update_settings(std::string_view(text));
        ASSERT_TRUE(s) << s.error().message;
        EXPECT_EQ(s->endpoints.front(), "http://feed.example/x");
    }
}

TEST(ReadUpdateSettings, ParsedObjectFormSeesBothSpellings) {
    const auto same = read_update_settings(nlohmann::json::parse(R"({"pubkey": "a", "require-signed-version": true})"));
    ASSERT_TRUE(same) << same.error().message;
    EXPECT_TRUE(same->require_signed_version);
    // A parsed object cannot hold the same key twice, but the two spellings are different keys to
    // the JSON library, so this kind of repeat survives parsing and must still be found.
    const auto twice = read_update_settings(
        nlohmann::json::parse(R"({"pubkey": "a", "requireSignedVersion": true, "require-signed-version": true})"));
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().message, "duplicate field `requireSignedVersion`");
}

// The scheme is lower-cased, the host keeps its capital letter, and the braces are
// percent-encoded: "{{target}}" is stored as "%7B%7Btarget%7D%7D". Code that fills in the
// placeholders from the stored endpoints meets this form and not the literal braces.
TEST(ReadUpdateSettings, EndpointsStoredInTheParsersTextForm) {
    const auto s = read_update_settings(std::string_view(
        R"({"pubkey": "a", "endpoints": ["HTTPS://Feed.example/{{target}}/{{arch}}/{{current_version}}"]})"));
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(s->endpoints.front(),
              "https://Feed.example/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D");
}

}  // namespace
}  // namespace vantil::update
