// The layers under the package check: the line rules and the key and signature records.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "update/signature/base64.hpp"
#include "update/signature/minisign_public_key.hpp"
#include "update/signature/minisign_signature.hpp"
#include "update/signature/minisign_text.hpp"

using namespace vantil::update;

namespace {

std::vector<unsigned char> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Encodes with the project's own encoder, so these tests rely on it giving the standard text the
// parsers expect.
std::string b64(std::string_view text) {
    return base64_encode(bytes(text));
}

// A record of `size` bytes starting with `tag`, the rest counting up so fields are recognisable.
std::string record(std::size_t size, std::string_view tag) {
    // Byte i holds the value i, so an expected field value below is simply its offset in the
    // record. The tag overwrites as many bytes as it has and leaves the size unchanged; an empty
    // tag leaves the count intact from 0.
    std::string r(size, '\0');
    for (std::size_t i = 0; i < size; ++i) r[i] = static_cast<char>(i);
    r.replace(0, tag.size(), tag);
    return r;
}

// Builds the two lines of a key text. The id in the comment line differs from the record's id
// bytes, 2 to 9, and the text still parses, so the comment is not checked against the record.
std::string key_text(std::string_view key_record) {
    return "untrusted comment: minisign public key 0706050403020100\n" + b64(key_record) + "\n";
}

std::string signature_text(std::string_view signature_record, std::string_view line3, std::string_view global) {
    return "untrusted comment: signature\n" + b64(signature_record) + "\n" + std::string(line3) + "\n" + b64(global) +
           "\n";
}

// Gives the reason for a refusal, or nullopt when the key was accepted, so comparing the result
// with an expected reason also fails for a key that should not have parsed. The error kind is
// checked on the way.
std::optional<SignatureReason> key_refusal(const std::string& decoded) {
    const auto key = MinisignPublicKey::parse(decoded);
    if (key) return std::nullopt;
    EXPECT_EQ(key.error().kind, ErrorKind::Signature);
    return key.error().reason;
}

// The counterpart for signature texts, with the same meaning of nullopt.
std::optional<SignatureReason> signature_refusal(const std::string& decoded) {
    const auto signature = MinisignSignature::parse(decoded);
    if (signature) return std::nullopt;
    EXPECT_EQ(signature.error().kind, ErrorKind::Signature);
    return signature.error().reason;
}

}  // namespace

TEST(MinisignLines, FollowTheLineRules) {
    using Lines = std::vector<std::string_view>;
    // A line ends at a line feed, and one carriage return directly before it is dropped, so
    // a\\r\\r\\n leaves a\\r. A final line feed does not open another line: a\\n is one line,
    // a\\n\\n is two, and a lone line feed is one empty line.
    const struct {
        std::string_view text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\n", {"a\rb"}},  // a carriage return elsewhere stays in the line
        {"a\r", {"a\r"}},      // ... also at the very end
        {"a\r\r\nb", {"a\r", "b"}},
        {"1\n2\n3\n4\n5\n6\n", {"1", "2", "3", "4"}},  // lines after the fourth are not read
    };
    for (const auto& c : cases) EXPECT_EQ(minisign_lines(c.text, 4), c.lines) << testing::PrintToString(c.text);
}

// The 42 bytes are a 2-byte tag, an 8-byte key id and a 32-byte key. With the counting record the
// id therefore runs from 2 to 9 and the key from 10 to 41, and a field read from a shifted offset
// would show at its first or last byte.
TEST(MinisignPublicKeyParse, TakesTheFieldsOfA42ByteRecord) {
    for (const std::string_view tag : {"Ed", "ED"}) {
        const auto key = MinisignPublicKey::parse(key_text(record(42, tag)));
        ASSERT_TRUE(key.has_value()) << tag;
        EXPECT_EQ(key->algorithm[1], static_cast<unsigned char>(tag[1]));
        EXPECT_EQ(key->key_id[0], 2);
        EXPECT_EQ(key->key_id[7], 9);
        EXPECT_EQ(key->key[0], 10);
        EXPECT_EQ(key->key[31], 41);
    }
    // CRLF endings and no final line feed read the same
    std::string crlf = "untrusted comment: k\r\n" + b64(record(42, "Ed")) + "\r\n";
    EXPECT_TRUE(MinisignPublicKey::parse(crlf).has_value());
    // The first line can be any text here, as a plain c is enough; it must be present, though,
    // since the record is taken from the second line.
    EXPECT_TRUE(MinisignPublicKey::parse("c\n" + b64(record(42, "Ed"))).has_value());
}

TEST(MinisignPublicKeyParse, RefusesMalformedRecords) {
    // 42 bytes encode to exactly 56 symbols with no padding. Cutting the last symbol leaves 55, a
    // final group of three that lacks its padding sign.
    const std::string good = b64(record(42, "Ed"));
    // An empty record line is valid base64 but yields zero bytes, so it is refused just like 41 or
    // 43. The tag cases have the right size and reach the other reason: both letter case and order
    // of the two tag bytes matter.
    const struct {
        std::string label;
        std::string decoded;
        SignatureReason reason;
    } cases[] = {
        {"41-byte record", key_text(record(41, "Ed")), SignatureReason::InvalidEncoding},
        {"43-byte record", key_text(record(43, "Ed")), SignatureReason::InvalidEncoding},
        {"empty record line", "untrusted comment\n\n", SignatureReason::InvalidEncoding},
        {"only one line", "untrusted comment\n", SignatureReason::InvalidEncoding},
        {"empty text", "", SignatureReason::InvalidEncoding},
        {"record line with a space", "c\n" + good + " \n", SignatureReason::InvalidEncoding},
        {"record line unpadded", "c\n" + good.substr(0, good.size() - 1) + "\n", SignatureReason::InvalidEncoding},
        {"record line url-safe", "c\n" + std::string(good).replace(5, 1, "-") + "\n", SignatureReason::InvalidEncoding},
        {"tag 0x45 0x58", key_text(record(42, "EX")), SignatureReason::UnsupportedAlgorithm},
        {"tag 0x65 0x64", key_text(record(42, "ed")), SignatureReason::UnsupportedAlgorithm},
        {"tag 0x44 0x45", key_text(record(42, "DE")), SignatureReason::UnsupportedAlgorithm},
    };
    for (const auto& c : cases) EXPECT_EQ(key_refusal(c.decoded), c.reason) << c.label;
}

TEST(MinisignSignatureParse, TakesTheFieldsAndTheForm) {
    // The global signature is a bare 64-byte value without tag or id, hence the empty tag and a
    // last byte of 63.
    const std::string global = record(64, "");
    // The second tag byte alone tells the two forms apart: Ed stands for a signature over the
    // message itself, ED for one over its hash.
    for (const auto& [tag, prehashed] : {std::pair{"Ed", false}, std::pair{"ED", true}}) {
        const auto signature =
            MinisignSignature::parse(signature_text(record(74, tag), "trusted comment: a\tversion:1.0.0", global));
        ASSERT_TRUE(signature.has_value()) << tag;
        // The 74 bytes are tag, key id and a 64-byte signature, so the signature covers offsets 10
        // to 73. The trusted comment is returned without its prefix, and the tab inside it is
        // kept.
        EXPECT_EQ(signature->prehashed, prehashed);
        EXPECT_EQ(signature->key_id[0], 2);
        EXPECT_EQ(signature->signature[0], 10);
        EXPECT_EQ(signature->signature[63], 73);
        EXPECT_EQ(signature->global_signature[63], 63);
        EXPECT_EQ(signature->trusted_comment, "a\tversion:1.0.0");
    }
    // the bare prefix is an empty trusted comment
    const auto bare = MinisignSignature::parse(signature_text(record(74, "ED"), "trusted comment: ", global));
    // Fatal, since the next line reads through the result.
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->trusted_comment, "");
}

TEST(MinisignSignatureParse, RefusesMalformedTexts) {
    // These three parts are well formed, so each case below breaks only what its label names, and
    // a refusal can be traced to that one change.
    const std::string sig = record(74, "ED");
    const std::string global = record(64, "");
    const std::string tc = "trusted comment: t";
    // The prefix is 17 bytes with its closing space. The text trusted comment:t is also 17 bytes
    // long, so a test of length alone would let it through, while the 16-byte line is one byte
    // short of the prefix. The case with a bad tag and a 63-byte global signature fixes the
    // precedence: the encoding of the whole text is judged before the algorithm.
    const struct {
        std::string label;
        std::string decoded;
        SignatureReason reason;
    } cases[] = {
        {"three lines", "c\n" + b64(sig) + "\n" + tc + "\n", SignatureReason::InvalidEncoding},
        {"empty text", "", SignatureReason::InvalidEncoding},
        {"73-byte record", signature_text(record(73, "ED"), tc, global), SignatureReason::InvalidEncoding},
        {"75-byte record", signature_text(record(75, "ED"), tc, global), SignatureReason::InvalidEncoding},
        {"63-byte global signature", signature_text(sig, tc, record(63, "")), SignatureReason::InvalidEncoding},
        {"65-byte global signature", signature_text(sig, tc, record(65, "")), SignatureReason::InvalidEncoding},
        {"prefix without its space", signature_text(sig, "trusted comment:t", global),
         SignatureReason::InvalidEncoding},
        {"16-byte line 3", signature_text(sig, "trusted comment:", global), SignatureReason::InvalidEncoding},
        {"prefix in another case", signature_text(sig, "Trusted comment: t", global), SignatureReason::InvalidEncoding},
        {"empty line 3", signature_text(sig, "", global), SignatureReason::InvalidEncoding},
        {"record line with a tab", "c\n" + b64(sig) + "\t\n" + tc + "\n" + b64(global) + "\n",
         SignatureReason::InvalidEncoding},
        // a malformed text is InvalidEncoding even with a tag that would be refused
        {"bad tag and short global", signature_text(record(74, "EX"), tc, record(63, "")),
         SignatureReason::InvalidEncoding},
        {"tag 0x45 0x58", signature_text(record(74, "EX"), tc, global), SignatureReason::UnsupportedAlgorithm},
        {"tag 0x45 0x65", signature_text(record(74, "Ee"), tc, global), SignatureReason::UnsupportedAlgorithm},
    };
    // The label goes into the failure output, because the texts themselves are mostly base64 and
    // hard to tell apart.
    for (const auto& c : cases) EXPECT_EQ(signature_refusal(c.decoded), c.reason) << c.label;
}

// The outer layer is base64 around the whole multi-line text, apart from the base64 inside its
// lines. It fails in two distinct ways: with the decoder's error when the base64 is bad, or with a
// signature text error when the decoded bytes are not UTF-8. The two bytes c3 a9 form one valid
// character and must come back unchanged.
TEST(MinisignText, OuterLayerGivesBase64OrSignatureTextErrors) {
    const auto decoded = decode_minisign_text(b64("untrusted comment: \xc3\xa9\n"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, "untrusted comment: \xc3\xa9\n");

    const auto bad_base64 = decode_minisign_text("dW50cnVzdGVk\nY29tbWVudA==");
    ASSERT_FALSE(bad_base64.has_value());
    // The whole error is compared, so the decoder's message has to pass through unaltered. Twelve
    // symbols precede the line feed, which puts it at offset 12.
    EXPECT_EQ(bad_base64.error(), UpdateError::of(ErrorKind::Base64, "Invalid symbol 10, offset 12."));

    // The byte ff cannot occur in UTF-8, while its base64 form is correct, so this text gets past
    // the first step and fails at the second. The message quotes the encoded text as it was passed
    // in, not the decoded bytes.
    const std::string not_utf8 = b64("untrusted comment: \xff\n");
    const auto refused = decode_minisign_text(not_utf8);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ErrorKind::SignatureText);
    EXPECT_EQ(refused.error().message,
              "The signature " + not_utf8 +
                  " could not be decoded, please check if it is a valid base64 string. The signature should be the "
                  "contents of the `.sig` file generated by the packaging tool, as a string.");

    // A hostile megabyte is quoted by its first KiB and its length only.
    const std::string huge = b64("\xff" + std::string(1 << 20, 'x'));
    const auto cut = decode_minisign_text(huge);
    ASSERT_FALSE(cut.has_value());
    // Looking for the first 1025 symbols proves that no more than 1024 of them are quoted from the
    // start.
    EXPECT_EQ(cut.error().message.find(huge.substr(0, 1025)), std::string::npos);
    // A position of 0 means the message begins with this text. The size given is that of the
    // encoded text: 1048577 bytes become 1398104 symbols.
    EXPECT_EQ(cut.error().message.find("The signature " + huge.substr(0, 1024) + "... (" +
                                       std::to_string(huge.size()) + " bytes) could not be decoded"),
              0u)
        << cut.error().message.substr(0, 80);
}
