#include "os/native_text.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vantil::os;

TEST(NativeText, Utf16ToUtf8ReplacesUnpairedSurrogates) {
    const struct {
        const char* what;
        std::u16string in;
        std::string lossy;
        bool strict_ok;
    } cases[] = {
        {"ascii", u"abc", "abc", true},
        {"two and three bytes", u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC", true},
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80", true},
        {"lone high", std::u16string{u'a', 0xD800, u'b'},
         "a\xEF\xBF\xBD"
         "b",
         false},
        {"lone low", std::u16string{0xDC00}, "\xEF\xBF\xBD", false},
        {"high at end", std::u16string{u'x', 0xDBFF}, "x\xEF\xBF\xBD", false},
        {"reversed pair", std::u16string{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16_to_utf8(c.in), c.lossy) << c.what;
        EXPECT_EQ(utf16_to_utf8_strict(c.in).has_value(), c.strict_ok) << c.what;
        if (c.strict_ok) {
            EXPECT_EQ(utf8_to_utf16(c.lossy), c.in) << c.what;
        }
    }
}

TEST(NativeText, IllFormedUtf8BecomesReplacementCharacters) {
    const struct {
        const char* what;
        std::string in;
        std::string sanitized;
    } cases[] = {
        {"valid", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"stray continuation",
         "a\x80"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"truncated sequence then ascii",
         "\xE2\x82"
         "a",
         "\xEF\xBF\xBD"
         "a"},
        {"overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"encoded surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"0xFF", "\xFF", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitize_utf8(c.in), c.sanitized) << c.what;
        EXPECT_EQ(is_valid_utf8(c.in), c.in == c.sanitized) << c.what;
        EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(c.in)), c.sanitized) << c.what;
    }
}

TEST(Utf8Check, AcceptsWellFormedAndRefusesMalformedSequences) {
    const struct {
        std::string_view text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII\t\r\n", true},
        {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", true},
        {"\xed\x9f\xbf", true},       // U+D7FF, just below the surrogates
        {"\xff", false},              // never a lead byte
        {"\x80", false},              // continuation without a lead
        {"\xc3", false},              // truncated
        {"\xe2\x82", false},          // truncated
        {"\xc0\xaf", false},          // overlong "/"
        {"\xc1\xbf", false},          // overlong
        {"\xe0\x80\xaf", false},      // overlong
        {"\xf0\x8f\xbf\xbf", false},  // overlong
        {"\xed\xa0\x80", false},      // surrogate U+D800
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"\xc3\x28", false},  // bad continuation
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(NativeText, NativeRoundTrip) {
    const std::string text = "Vantil Studio \xC3\xA9 \xF0\x9F\x98\x80";
    EXPECT_EQ(native_to_utf8(utf8_to_native(text)), text);
}

}  // namespace
