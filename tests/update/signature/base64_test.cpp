/*
 * Checks a strict base64 decoder, its line variant and the encoder against each other and against
 * fixed texts. Accepted texts are compared by their decoded bytes, refused ones by the exact error
 * message, so a change of wording or of the order of checks shows up. Each refused text is also
 * given to the line decoder, which has to turn it down too. The last test encodes growing data and
 * decodes it again.
 */
#include "update/signature/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vantil::update::base64_decode;
using vantil::update::base64_decode_line;
using vantil::update::base64_encode;

namespace {

// Copies by length, so zero bytes inside the view are kept, and a negative char such as \xfb
// becomes the byte 251.
std::vector<unsigned char> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

struct Accepted {
    std::string_view text;
    std::string_view decoded;
};

struct Refused {
    std::string_view text;
    std::string_view message;
};

}  // namespace

TEST(Base64Decode, AcceptsCanonicalStandardBase64) {
    const Accepted cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        {"+/+/", "\xfb\xff\xbf"},
        {"AAAA", std::string_view("\0\0\0", 3)},
    };
    for (const auto& c : cases) {
        const auto decoded = base64_decode(c.text);
        ASSERT_TRUE(decoded.has_value()) << c.text << ": " << decoded.error();
        EXPECT_EQ(*decoded, bytes(c.decoded)) << c.text;
    }
}

TEST(Base64Decode, RefusesEverythingElseWithTheDecodersMessage) {
    // The cases also fix which error wins: Zm8=\\n reports the line feed at offset 4, not the
    // padding. For unused bits, Zh== carries 12 bits for one byte; h has the value 33, binary
    // 100001, so its low four bits are not zero. Zg== passes since g is 100000.
    const Refused cases[] = {
        // outside the alphabet: decimal byte value and zero-based offset
        {"Zm9-", "Invalid symbol 45, offset 3."},
        {"Zm9_", "Invalid symbol 95, offset 3."},
        {" Zm9v", "Invalid symbol 32, offset 0."},
        {"Zm9v\n", "Invalid symbol 10, offset 4."},
        {"Zm9v\r\nYmFy", "Invalid symbol 13, offset 4."},
        {"Zm8=\n", "Invalid symbol 10, offset 4."},
        {"Zm\xc3\xa9", "Invalid symbol 195, offset 2."},
        {std::string_view("Zm\0v", 4), "Invalid symbol 0, offset 2."},
        // a last group of a single symbol
        {"Z", "Invalid input length: 1"},
        {"Zm9vY", "Invalid input length: 5"},
        // padding missing, surplus or misplaced
        {"Zg", "Invalid padding"},
        {"Zg=", "Invalid padding"},
        {"Zm8", "Invalid padding"},
        {"Zm8==", "Invalid padding"},
        {"Zg===", "Invalid padding"},
        {"Zm9v=", "Invalid padding"},
        {"Zm9v====", "Invalid padding"},
        {"====", "Invalid padding"},
        {"=", "Invalid padding"},
        {"Z===", "Invalid padding"},
        {"Zg==Zm9v", "Invalid padding"},
        {"Zm=v", "Invalid padding"},
        {"Z=m9", "Invalid padding"},
        {"Zg=A", "Invalid padding"},
        // unused bits of the last symbol not zero
        {"Zh==", "Invalid last symbol 104, offset 1."},
        {"Zm9=", "Invalid last symbol 57, offset 2."},
        {"AAB=", "Invalid last symbol 66, offset 2."},
        {"Zm9vYh==", "Invalid last symbol 104, offset 5."},
    };
    for (const auto& c : cases) {
        const auto decoded = base64_decode(c.text);
        ASSERT_FALSE(decoded.has_value()) << c.text;
        EXPECT_EQ(decoded.error(), c.message) << c.text;
        EXPECT_FALSE(base64_decode_line(c.text).has_value()) << c.text;
    }
}

TEST(Base64Decode, LineDecoderTakesTheSameTextsAndAnEmptyLine) {
    EXPECT_EQ(base64_decode_line("Zm9vYmE="), bytes("fooba"));
    // An empty line is a success with no bytes, which differs from a refusal.
    EXPECT_EQ(base64_decode_line(""), std::vector<unsigned char>{});
}

TEST(Base64Encode, RoundTripsEveryLengthAndByte) {
    std::vector<unsigned char> data;
    for (int i = 0; i < 300; ++i) {
        const std::string text = base64_encode(data);
        // Each started group of three bytes takes four symbols: 4 bytes give (4 + 2) / 3 * 4 = 8.
        EXPECT_EQ(text.size(), (data.size() + 2) / 3 * 4);
        const auto decoded = base64_decode(text);
        ASSERT_TRUE(decoded.has_value()) << text << ": " << decoded.error();
        EXPECT_EQ(*decoded, data);
        // Appended after the check, so lengths 0 to 299 are covered. The cast wraps modulo 256,
        // and as 7 shares no factor with 256, the first 256 bytes added are all different.
        data.push_back(static_cast<unsigned char>(255 - i * 7));
    }
    EXPECT_EQ(base64_encode(bytes("foobar")), "Zm9vYmFy");
    EXPECT_EQ(base64_encode(bytes("fooba")), "Zm9vYmE=");
    EXPECT_EQ(base64_encode(bytes("foob")), "Zm9vYg==");
}
