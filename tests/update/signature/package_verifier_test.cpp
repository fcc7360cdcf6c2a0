// The whole check against keys and signatures made by the minisign tool.
#include "update/signature/package_verifier.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/test_paths.hpp"
#include "update/signature/base64.hpp"
#include "update/signature/signed_version.hpp"
#include "update/signature/trusted_keys.hpp"

using namespace vantil::update;
using vantil::test::fixture;
using vantil::test::read_file;
using vantil::test::read_text;

namespace {

using Bytes = std::vector<unsigned char>;

std::string minisign_file(const std::string& name) {
    return read_text(fixture("minisign/" + name));
}
Bytes package() {
    return read_file(fixture("minisign/package.bin"));
}
// The Base64 texts as the settings and the feed carry them, made by coreutils' base64.
std::string key(const std::string& name = "key-a") {
    // The text goes to the verifier unchanged, so the .b64 files must not end in a line break. A
    // test below appends one to this text and expects the decoder's first fault exactly at offset
    // key().size().
    return minisign_file(name + ".pub.b64");
}
std::string signature(const std::string& name) {
    return minisign_file(name + ".minisig.b64");
}

// Brings an edited minisign text back to the Base64 form the verifier takes, so a test can change
// one detail of a real file. It works on bytes, so text that is not valid UTF-8 passes through
// unaltered.
std::string wrap(std::string_view decoded) {
    return base64_encode(Bytes(decoded.begin(), decoded.end()));
}

// Splits at the line feed alone, so a carriage return would stay at the end of its line. A final
// line feed adds no empty last line: "a\nb\n" gives "a" and "b", while "a\n\nb" gives three lines
// with an empty one between.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // On a last line without a line feed, end is npos and the count is far too large, which
        // substr cuts down to what is left of the text.
        lines.push_back(text.substr(start, end - start));
        // Must come before start moves on: npos + 1 wraps to 0, and the loop would split the same
        // text again without end.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Puts the ending after the last line too, so joining the result of lines_of gives back a text
// that ended in a line feed. With "\r\n" as the ending it turns a minisign file into its CRLF
// form.
std::string join(const std::vector<std::string>& lines, std::string_view ending = "\n") {
    std::string text;
    for (const auto& line : lines) text += line + std::string(ending);
    return text;
}

// Rewrites the Base64 record on line 2 of a decoded key or signature text.
std::string with_record(const std::string& decoded, auto&& change) {
    auto lines = lines_of(decoded);
    auto record = base64_decode(lines.at(1)).value();
    change(record);
    lines[1] = base64_encode(record);
    return join(lines);
}

// A record begins with two tag bytes, of which the first, 0x45 or "E", stays. A second byte of
// 0x44 makes the tag "ED", 0x64 makes it "Ed", and 0x58 makes "EX", which the tests use as an
// unsupported one. The key id and the key or signature behind the tag are untouched.
std::string with_tag(const std::string& decoded, unsigned char second) {
    return with_record(decoded, [&](Bytes& r) { r[1] = second; });
}

// A signature text whose Base64 form ends in "==": the padding is its only possible fault.
std::string signature_needing_padding(const std::string& name) {
    // A length of 3n + 1 leaves one byte for the last Base64 group, which is written as two
    // characters and "==". Two added line feeds are enough at worst: a text of 300 bytes needs
    // one, a text of 302 bytes needs two, passing 303 to reach 304.
    std::string decoded = minisign_file(name + ".minisig");
    while (decoded.size() % 3 != 1) decoded += "\n";  // lines after the fourth are ignored
    return wrap(decoded);
}

// Each piece of up to 76 characters gets a line feed, the last one too. The first break therefore
// stands at offset 76, the position the malformed-text test expects in the error.
std::string wrapped_every_76(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 76) out += text.substr(i, 76) + "\n";
    return out;
}

// The rows fill these fields by position, so a new field belongs at the end with a default, or
// each table must change. The default offer of "2.7.0" agrees with the "v2.7.0" signed in the
// prehashed and legacy fixtures, so rows about something else can leave out the last two values.
// An offered value of nullopt means that no version was announced.
struct Case {
    std::string label;
    Bytes package;
    std::string signature_text;
    std::string key_text;
    std::optional<std::string> offered = "2.7.0";
    bool require = false;
};

// Uses the form of verify that takes a single key text; the list form has its own test further
// down. The optional string becomes an optional view into c.offered, which stays valid because c
// outlives the call.
Result<void> run(const Case& c) {
    return PackageVerifier::verify(c.package, c.signature_text, c.key_text,
                                   c.offered ? std::optional<std::string_view>(*c.offered) : std::nullopt, c.require);
}

}  // namespace

// Each row starts from a fixture that verifies and changes only what must not matter: line
// endings, extra lines, the key's tag or the way the files were encoded. The other rows vary the
// signature form and the version rules. A row that starts to fail means that users' existing keys
// or releases could be refused.
TEST(PackageVerifier, AcceptsGoodSignaturesInEveryForm) {
    const std::string prehashed = minisign_file("prehashed.minisig");
    const std::string legacy = minisign_file("legacy.minisig");
    const std::string key_a = minisign_file("key-a.pub");
    auto with_extra_lines = lines_of(prehashed);
    // The sixth line would fail if it were decoded, so accepting this text shows that the verifier
    // does not treat every line it finds as a record.
    with_extra_lines.insert(with_extra_lines.end(), {"fifth line is ignored", "!!! not Base64 either"});

    // Rows that name no version offer "2.7.0" and require no version field. The build-metadata
    // fixture signs "2.7.0+build5" and the short-version one "2.7", so those two rows must offer
    // just that: a later test offers "2.7.0" with the same two signatures and is refused.
    const Case cases[] = {
        {"pre-hashed, v-prefixed signed version", package(), signature("prehashed"), key()},
        {"legacy", package(), signature("legacy"), key()},
        {"no version field", package(), signature("no-version"), key()},
        {"legacy, no version field", package(), signature("legacy-no-version"), key()},
        {"two version fields, the first decides", package(), signature("two-versions"), key()},
        {"build metadata on both sides", package(), signature("build-metadata"), key(), "2.7.0+build5"},
        {"a signed text that is no semantic version, byte-equal", package(), signature("short-version"), key(), "2.7"},
        {"empty package", {}, signature("empty-package"), key()},
        {"no offered version", package(), signature("prehashed"), key(), std::nullopt},
        {"no offered version, version field required and present", package(), signature("prehashed"), key(),
         std::nullopt, true},
        {"version required and present", package(), signature("prehashed"), key(), "2.7.0", true},
        {"CRLF signature", package(), wrap(join(lines_of(prehashed), "\r\n")), key()},
        {"CRLF legacy signature", package(), wrap(join(lines_of(legacy), "\r\n")), key()},
        {"CRLF key", package(), signature("prehashed"), wrap(join(lines_of(key_a), "\r\n"))},
        {"signature without its final line feed", package(), wrap(prehashed.substr(0, prehashed.size() - 1)), key()},
        {"fifth and sixth lines", package(), wrap(join(with_extra_lines)), key()},
        {"key tagged ED verifies a pre-hashed signature", package(), signature("prehashed"),
         wrap(with_tag(key_a, 0x44))},
        {"key tagged ED verifies a legacy signature", package(), signature("legacy"), wrap(with_tag(key_a, 0x44))},
        {"the packaging tool's own encoding of the files", package(), wrap(prehashed), wrap(key_a)},
    };
    // A failed expectation does not stop the loop, so one run reports each row that breaks. The
    // error message is read only when there is no value, since a success carries no error.
    for (const auto& c : cases) {
        const auto result = run(c);
        EXPECT_TRUE(result.has_value()) << c.label << ": " << (result ? "" : result.error().message);
    }
}

// Each row expects the reason of the check that should stop it, not just a refusal. A row that is
// refused for a different reason has been stopped by the wrong check, and the one it was written
// for is no longer tested.
TEST(PackageVerifier, RefusesAlteredOrForeignSignatures) {
    Bytes altered = package();
    // Flips the lowest bit of the middle byte. The length stays the same, so only a check of the
    // contents can notice. The package must not be empty, or the index would be out of range.
    altered[altered.size() / 2] ^= 0x01;
    const std::string key_a = minisign_file("key-a.pub");
    // The trusted comment is the third line, and the global signature on the fourth line covers
    // it. The package's own signature stays good, so only the second signature can refuse this
    // text. The new version 2.7.1 also differs from the offered 2.7.0, yet the rows expect
    // InvalidSignature: the signatures are checked before the version is compared.
    const auto altered_comment = [](const std::string& name) {
        auto lines = lines_of(minisign_file(name + ".minisig"));
        lines.at(2).back() = lines.at(2).back() == '0' ? '1' : '0';  // "...version:v2.7.0" -> "...v2.7.1"
        return wrap(join(lines));
    };
    const auto altered_global = [] {
        auto lines = lines_of(minisign_file("prehashed.minisig"));
        lines[3] = with_record("x\n" + lines[3] + "\n", [](Bytes& r) { r[0] ^= 0x80; }).substr(2, lines[3].size());
        return wrap(join(lines));
    };

    // The changed package and the changed comment are tried in both forms because the two forms
    // sign different things: legacy signs the package bytes themselves, the pre-hashed form signs
    // their BLAKE2b-512 hash. A mistake in one path would not show in the other.
    const struct {
        Case c;
        SignatureReason reason;
    } cases[] = {
        {{"one package byte changed", altered, signature("prehashed"), key()}, SignatureReason::InvalidSignature},
        {{"one package byte changed, legacy", altered, signature("legacy"), key()}, SignatureReason::InvalidSignature},
        {{"one byte appended",
          [] {
              auto p = package();
              p.push_back(0);
              return p;
          }(),
          signature("prehashed"), key()},
         SignatureReason::InvalidSignature},
        {{"empty package, signature of another", {}, signature("prehashed"), key()}, SignatureReason::InvalidSignature},
        {{"package, signature of the empty package", package(), signature("empty-package"), key()},
         SignatureReason::InvalidSignature},
        {{"trusted comment changed", package(), altered_comment("prehashed"), key()},
         SignatureReason::InvalidSignature},
        {{"trusted comment changed, legacy", package(), altered_comment("legacy"), key()},
         SignatureReason::InvalidSignature},
        {{"global signature changed", package(), altered_global(), key()}, SignatureReason::InvalidSignature},
        // the signature's tag alone picks the form: a legacy signature read as pre-hashed fails
        {{"legacy signature relabelled ED", package(), wrap(with_tag(minisign_file("legacy.minisig"), 0x44)), key()},
         SignatureReason::InvalidSignature},
        {{"pre-hashed signature relabelled Ed", package(), wrap(with_tag(minisign_file("prehashed.minisig"), 0x64)),
          key()},
         SignatureReason::InvalidSignature},
        {{"valid signature from another key", package(), signature("other-key"), key()},
         SignatureReason::UnexpectedKeyId},
        {{"another key's public key", package(), signature("prehashed"), key("key-b")},
         SignatureReason::UnexpectedKeyId},
        // the key id is compared before any cryptography, so an altered package does not matter
        {{"another key and an altered package", altered, signature("other-key"), key()},
         SignatureReason::UnexpectedKeyId},
        {{"signature tag 0x45 0x58", package(), wrap(with_tag(minisign_file("prehashed.minisig"), 0x58)), key()},
         SignatureReason::UnsupportedAlgorithm},
        {{"key tag 0x45 0x58", package(), signature("prehashed"), wrap(with_tag(key_a, 0x58))},
         SignatureReason::UnsupportedAlgorithm},
    };
    for (const auto& [c, reason] : cases) {
        const auto result = run(c);
        // A row that is accepted by mistake ends the test here, because the next line reads
        // error(), which a success does not have.
        ASSERT_FALSE(result.has_value()) << c.label;
        EXPECT_EQ(result.error(), UpdateError::signature(reason)) << c.label << ": " << result.error().message;
    }
}

// A key or signature text can fail at three stages, each with its own error: Base64 decoding gives
// ErrorKind::Base64, the UTF-8 check gives ErrorKind::SignatureText, and reading the lines and the
// record gives InvalidEncoding. Rows that hold two faults fix which of them is reported, so
// reordering the steps in the verifier breaks them.
TEST(PackageVerifier, RefusesMalformedTextsAtTheFirstFailingStep) {
    const std::string key_a = minisign_file("key-a.pub");
    const std::string prehashed = minisign_file("prehashed.minisig");
    // A good key record has 42 bytes: two for the tag, eight for the key id and 32 for the Ed25519
    // key. The rows use 41 and 43, one to each side. Resizing cuts the last byte off or adds a
    // zero byte, and the tag and key id stay good.
    const auto resized_key = [&](std::size_t size) {
        return wrap(with_record(key_a, [&](Bytes& r) { r.resize(size, 0); }));
    };
    const std::string needing_padding = signature_needing_padding("prehashed");
    // The rows below cut one or two characters off this text. Were they not "=", the cut would
    // remove data instead of padding and the rows would test something else.
    ASSERT_TRUE(needing_padding.ends_with("=="));
    const std::string not_utf8_key = wrap("untrusted comment: \xff\n" + lines_of(key_a).at(1) + "\n");
    // The bytes 0xc0 0xaf are an overlong form of "/", which UTF-8 forbids. They look like a lead
    // byte with its continuation byte, so a check of the bit pattern alone would let them through.
    // The rest of the signature text, from its second line on, is unchanged.
    const std::string not_utf8_signature =
        wrap("untrusted comment: \xc0\xaf\n" + prehashed.substr(prehashed.find('\n') + 1));
    // With n = 3 this drops the fourth line, the global signature. For an n above the number of
    // lines, resize would add empty lines instead.
    const auto first_lines = [&](std::size_t n) {
        auto lines = lines_of(prehashed);
        lines.resize(n);
        return wrap(join(lines));
    };
    // The expected message quotes the Base64 text as it was passed in, not its decoded bytes, and
    // has the same wording for a key and for a signature.
    const std::string signature_text_message =
        " could not be decoded, please check if it is a valid base64 string. The signature should be the contents "
        "of the `.sig` file generated by the packaging tool, as a string.";

    // The decoder's messages give the offending byte in decimal and its offset from zero: 10 is a
    // line feed and 45 is "-". In the row where both texts are bad, the signature's "%" would have
    // been reported as symbol 37, so the 45 can only come from the key.
    const struct {
        Case c;
        UpdateError error;
    } cases[] = {
        {{"signature wrapped in line breaks", package(), wrapped_every_76(signature("prehashed")), key()},
         UpdateError::of(ErrorKind::Base64, "Invalid symbol 10, offset 76.")},
        {{"signature missing its padding", package(), needing_padding.substr(0, needing_padding.size() - 2), key()},
         UpdateError::of(ErrorKind::Base64, "Invalid padding")},
        {{"signature missing one of two padding characters", package(),
          needing_padding.substr(0, needing_padding.size() - 1), key()},
         UpdateError::of(ErrorKind::Base64, "Invalid padding")},
        {{"key with a trailing line break", package(), signature("prehashed"), key() + "\n"},
         // the key id's hex text has no fixed width, so neither has the key's Base64 text
         UpdateError::of(ErrorKind::Base64, "Invalid symbol 10, offset " + std::to_string(key().size()) + ".")},
        // the key is decoded first: its fault wins over the signature's
        {{"bad key and bad signature", package(), "%%%", "-" + key()},
         UpdateError::of(ErrorKind::Base64, "Invalid symbol 45, offset 0.")},
        {{"key text not UTF-8", package(), signature("prehashed"), not_utf8_key},
         UpdateError::of(ErrorKind::SignatureText, "The signature " + not_utf8_key + signature_text_message)},
        {{"signature text not UTF-8", package(), not_utf8_signature, key()},
         UpdateError::of(ErrorKind::SignatureText, "The signature " + not_utf8_signature + signature_text_message)},
        // a bad key record is refused before the signature text is looked at
        {{"41-byte key record", package(), "%%%", resized_key(41)},
         UpdateError::signature(SignatureReason::InvalidEncoding)},
        {{"43-byte key record", package(), "%%%", resized_key(43)},
         UpdateError::signature(SignatureReason::InvalidEncoding)},
        {{"key of one line", package(), signature("prehashed"), wrap(lines_of(key_a).at(0) + "\n")},
         UpdateError::signature(SignatureReason::InvalidEncoding)},
        {{"empty key text", package(), signature("prehashed"), ""},
         UpdateError::signature(SignatureReason::InvalidEncoding)},
        {{"three-line signature", package(), first_lines(3), key()},
         UpdateError::signature(SignatureReason::InvalidEncoding)},
        {{"empty signature text", package(), "", key()}, UpdateError::signature(SignatureReason::InvalidEncoding)},
        {{"signature record of 73 bytes", package(), wrap(with_record(prehashed, [](Bytes& r) { r.pop_back(); })),
          key()},
         UpdateError::signature(SignatureReason::InvalidEncoding)},
    };
    for (const auto& [c, error] : cases) {
        const auto result = run(c);
        ASSERT_FALSE(result.has_value()) << c.label;
        EXPECT_EQ(result.error(), error) << c.label << ": " << result.error().message;
    }
}

// The signatures in this table are good for their package and key, so a refusal can only come from
// the signed version. The same fixtures are accepted in the first test with a matching offer or
// without the requirement.
TEST(PackageVerifier, BindsTheSignedVersionToTheOffer) {
    // Both versions are quoted as written. The prehashed fixture shows up as "v2.7.0" in the
    // message, although the comparison itself disregards the "v" and accepts an offer of "2.7.0".
    const auto mismatch = [](std::string_view signed_text, std::string_view offered) {
        return UpdateError::of(ErrorKind::SignedVersionMismatch,
                               "The update was signed for version " + std::string(signed_text) +
                                   " but the update endpoint announced version " + std::string(offered) +
                                   ". The endpoint response may have been tampered with to force installing a "
                                   "different release.");
    };
    // Expected only when a version is required. It does not depend on the offer: the row that
    // offers nothing must fail in the same way, as the requirement concerns the signature alone.
    const UpdateError missing = UpdateError::of(
        ErrorKind::SignedVersionMissing,
        "The update signature does not specify the version it was signed for, which `requireSignedVersion` requires. "
        "Re-sign and re-publish this release, or disable `requireSignedVersion`.");
    // SemVer gives build metadata no weight in ordering, but here it counts: "2.7.0+build5" signed
    // and "2.7.0" offered is a mismatch.
    const struct {
        Case c;
        UpdateError error;
    } cases[] = {
        {{"build metadata counts", package(), signature("build-metadata"), key(), "2.7.0"},
         mismatch("2.7.0+build5", "2.7.0")},
        {{"not a semantic version", package(), signature("short-version"), key(), "2.7.0"}, mismatch("2.7", "2.7.0")},
        {{"another release", package(), signature("prehashed"), key(), "2.6.9"}, mismatch("v2.7.0", "2.6.9")},
        {{"only the first of two version fields", package(), signature("two-versions"), key(), "9.9.9"},
         mismatch("2.7.0", "9.9.9")},
        {{"legacy form too", package(), signature("legacy"), key(), "2.8.0"}, mismatch("v2.7.0", "2.8.0")},
        {{"version required, none signed", package(), signature("no-version"), key(), "2.7.0", true}, missing},
        {{"version required, none signed, legacy", package(), signature("legacy-no-version"), key(), "2.7.0", true},
         missing},
        {{"version required, none signed, nothing offered", package(), signature("no-version"), key(), std::nullopt,
          true},
         missing},
    };
    for (const auto& [c, error] : cases) {
        const auto result = run(c);
        ASSERT_FALSE(result.has_value()) << c.label;
        EXPECT_EQ(result.error(), error) << c.label << ": " << result.error().message;
    }
}

// Several trusted keys, as a key rotation configures them: the signature's key id picks the key.
TEST(PackageVerifier, TrustsEachListedKeyAndOnlyTheKeyItsIdNames) {
    // Copies bytes 2 to 9, the key id, from a key record to the same place in a signature record;
    // in both the id follows the two tag bytes. The signature itself stays that of its real key.
    // The lookup by id then succeeds, and the check with the key found must fail, even if another
    // listed key would verify the signature.
    const auto with_key_id_of = [](const std::string& signature_name, const std::string& key_name) {
        const auto key_record = base64_decode(lines_of(minisign_file(key_name + ".pub")).at(1)).value();
        return wrap(with_record(minisign_file(signature_name + ".minisig"),
                                [&](Bytes& r) { std::copy_n(key_record.begin() + 2, 8, r.begin() + 2); }));
    };
    Bytes altered = package();
    altered[0] ^= 0x01;
    const std::string a = key("key-a"), b = key("key-b"), c = key("key-c");

    // Rows that end after the expected error use the unaltered package and an offer of 2.7.0. An
    // empty error means that the row must be accepted.
    const struct {
        std::string label;
        std::vector<std::string> keys;
        std::string signature_text;
        std::optional<UpdateError> error;  // none: accepted
        // Inside this struct the name package means the member, so the helper function package()
        // cannot be called here and the file is read directly.
        Bytes package = vantil::test::read_file(fixture("minisign/package.bin"));
        std::string offered = "2.7.0";
    } cases[] = {
        {"A alone, signed by A", {a}, signature("prehashed"), std::nullopt},
        {"A alone, signed by B", {a}, signature("other-key"), UpdateError::signature(SignatureReason::UnexpectedKeyId)},
        {"A and B, signed by A", {a, b}, signature("prehashed"), std::nullopt},
        {"A and B, signed by A, legacy form", {a, b}, signature("legacy"), std::nullopt},
        {"A and B, signed by B", {a, b}, signature("other-key"), std::nullopt},
        {"B and A, signed by A", {b, a}, signature("prehashed"), std::nullopt},
        {"B alone (A dropped), signed by A",
         {b},
         signature("prehashed"),
         UpdateError::signature(SignatureReason::UnexpectedKeyId)},
        {"A and B, signed by an unknown key",
         {a, b},
         signature("unknown-key"),
         UpdateError::signature(SignatureReason::UnexpectedKeyId)},
        {"four keys, signed by the last", {a, a, a, b}, signature("other-key"), std::nullopt},
        // the key id names a listed key, the signature is another listed key's: never tried with it
        {"A and B, B's signature under A's key id",
         {a, b},
         with_key_id_of("other-key", "key-a"),
         UpdateError::signature(SignatureReason::InvalidSignature)},
        {"A and B, A's signature under B's key id",
         {a, b},
         with_key_id_of("prehashed", "key-b"),
         UpdateError::signature(SignatureReason::InvalidSignature)},
        {"A and B, an unknown key's signature under A's key id",
         {a, b},
         with_key_id_of("unknown-key", "key-a"),
         UpdateError::signature(SignatureReason::InvalidSignature)},
        {"A and B, signed by B, package altered",
         {a, b},
         signature("other-key"),
         UpdateError::signature(SignatureReason::InvalidSignature),
         altered},
        {"A and B, signed by B for another version",
         {a, b},
         signature("other-key"),
         UpdateError::of(ErrorKind::SignedVersionMismatch,
                         "The update was signed for version v2.7.0 but the update endpoint announced version 2.8.0. "
                         "The endpoint response may have been tampered with to force installing a different release."),
         package(),
         "2.8.0"},
        // every key is decoded first: a malformed one refuses every package, as a single one does
        {"A and a malformed key, signed by A",
         {a, "-" + b},
         signature("prehashed"),
         UpdateError::of(ErrorKind::Base64, "Invalid symbol 45, offset 0.")},
        {"A and an empty key text, signed by A",
         {a, ""},
         signature("prehashed"),
         UpdateError::signature(SignatureReason::InvalidEncoding)},
        {"no key at all", {}, signature("prehashed"), UpdateError::signature(SignatureReason::InvalidEncoding)},
    };
    for (const auto& t : cases) {
        // The views point into the strings of t.keys, which outlive the call. The order of the
        // list is kept, so the rows {a, b} and {b, a} do test two different orders.
        const std::vector<std::string_view> keys(t.keys.begin(), t.keys.end());
        const auto result = PackageVerifier::verify(t.package, t.signature_text, keys, t.offered, false);
        if (!t.error) {
            EXPECT_TRUE(result.has_value()) << t.label << ": " << (result ? "" : result.error().message);
        } else {
            ASSERT_FALSE(result.has_value()) << t.label;
            EXPECT_EQ(result.error(), *t.error) << t.label << ": " << result.error().message;
        }
        // one key: the single-key form gives the very same answer
        if (t.keys.size() == 1) {
            // The rows with one key hold one acceptance and two refusals by key id, so the
            // comparison covers successes and errors alike.
            EXPECT_EQ(result, PackageVerifier::verify(t.package, t.signature_text, t.keys[0], t.offered, false))
                << t.label;
        }
    }
}

// A line feed ends a key, and a carriage return right before it is dropped. The last line ending
// starts no further key, so "A\r\nB\r\n" holds two, but an empty line in between does count:
// "A\n\nB" holds three.
TEST(TrustedKeys, OneKeyPerLine) {
    const struct {
        std::string value;
        std::vector<std::string_view> keys;
    } cases[] = {
        {"KEY", {"KEY"}},           {"", {""}},
        {"KEY\n", {"KEY"}},         {"A\nB", {"A", "B"}},
        {"A\r\nB\r\n", {"A", "B"}}, {"A\n\nB", {"A", "", "B"}},
        {"A\rB", {"A\rB"}},  // a lone carriage return is no line end: one (malformed) key
    };
    for (const auto& c : cases) EXPECT_EQ(split_trusted_keys(c.value), c.keys) << c.value;
}

// Works on the trusted comment alone, without keys or signatures. Fields are separated by tabs,
// and the first one that begins with "version:" supplies the signed text. When both sides parse as
// semantic versions after their leading "v"s, they are compared with pre-release and build parts:
// "vvv2.7.0" matches "v2.7.0". Otherwise the raw texts must be equal, so "v2.7" does not match
// "2.7".
TEST(SignedVersion, FieldAndComparisonRules) {
    enum Outcome { Accepted, Mismatch, Missing };
    const struct {
        std::string_view comment;
        std::optional<std::string_view> offered;
        bool require;
        Outcome outcome;
    } cases[] = {
        {"timestamp:1\tfile:app.msi\tversion:v2.7.0", "2.7.0", false, Accepted},
        {"version:vvv2.7.0", "v2.7.0", false, Accepted},
        {"version:2.7.0-rc.1+b.5", "2.7.0-rc.1+b.5", false, Accepted},
        {"version:2.7.0-rc.1", "2.7.0", false, Mismatch},
        {"version:2.7.0", "2.7.0-rc.1", false, Mismatch},
        {"version:2.7.0+build5", "2.7.0", false, Mismatch},
        {"version:2.7.0+01", "2.7.0+1", false, Mismatch},  // build identifiers compare as written
        {"version:2.7", "2.7.0", false, Mismatch},
        {"version:2.7", "2.7", false, Accepted},       // neither parses: the texts are equal
        {"version:v2.7", "2.7", false, Mismatch},      // neither parses: compared with their "v"
        {"version: 2.7.0", "2.7.0", false, Mismatch},  // nothing is trimmed
        {"version:2.7.0 ", "2.7.0", false, Mismatch},
        {"version:2.7.0\r", "2.7.0", false, Mismatch},
        {"version:2.7.0\tversion:9.9.9", "2.7.0", false, Accepted},
        {"version:2.7.0\tversion:9.9.9", "9.9.9", false, Mismatch},
        {"xversion:9.9.9\tversion:2.7.0", "2.7.0", false, Accepted},  // a field must begin with it
        {"\tversion:2.7.0", "2.7.0", false, Accepted},                // an empty first field
        {"version:", "2.7.0", false, Mismatch},
        // no version field: accepted unless one is required
        {"timestamp:1 version:9.9.9", "2.7.0", false, Accepted},  // a space does not separate fields
        {"Version:9.9.9", "2.7.0", false, Accepted},
        {"", "2.7.0", false, Accepted},
        {"", "2.7.0", true, Missing},
        {"timestamp:1\tfile:app.msi", "2.7.0", true, Missing},
        {"version:2.7.0", "2.7.0", true, Accepted},
        // nothing offered: nothing to compare, only a required field is looked for
        {"version:9.9.9", std::nullopt, false, Accepted},
        {"version:9.9.9", std::nullopt, true, Accepted},
        {"timestamp:1", std::nullopt, true, Missing},
    };
    for (const auto& c : cases) {
        const auto result = check_signed_version(c.comment, c.offered, c.require);
        // Success is tested first, since only a failure has an error to read. Failures other than
        // a missing version all count as Mismatch here; the exact errors are compared in the test
        // of the whole check above.
        const Outcome outcome = result                                                   ? Accepted
                                : result.error().kind == ErrorKind::SignedVersionMissing ? Missing
                                                                                         : Mismatch;
        if (!result) {
            // Without this, an error of the signature kind would pass as a Mismatch. The version
            // check must not report a bad signature.
            EXPECT_NE(result.error().kind, ErrorKind::Signature);
        }
        // PrintToString writes tabs and carriage returns as escapes, so rows that differ only in
        // such characters can be told apart in the output.
        EXPECT_EQ(outcome, c.outcome) << testing::PrintToString(std::string(c.comment)) << " offered "
                                      << c.offered.value_or("(none)") << (c.require ? " required" : "");
    }
}
