#include <gtest/gtest.h>

#include "net/url.hpp"

namespace vantil::net {
namespace {

struct UrlCase {
    const char* input;
    const char* text;  // expected text form, or nullptr for a refusal
    const char* scheme_or_error;
};

TEST(ParseAbsoluteUrl, NormalisesOrRefuses) {
    const UrlCase cases[] = {
        {"https://example.com", "https://example.com/", "https"},
        {"HTTPS://feed.example/latest.json", "https://feed.example/latest.json", "https"},
        // Braces in the path are stored escaped, in the query they stay as given.
        {"https://h/{{target}}/{{arch}}?v={{current_version}}",
         "https://h/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D?v={{current_version}}", "https"},
        {"https://h/%7B%7Btarget%7D%7D", "https://h/%7B%7Btarget%7D%7D", "https"},
        {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x", "http"},
        {"relative/path", nullptr, "relative URL without a base"},
        {"/downloads/latest.json", nullptr, "relative URL without a base"},
        {"", nullptr, "relative URL without a base"},
        {"https://", nullptr, nullptr},
        {"https://h:99999/", nullptr, nullptr},
        {"https://h/a b", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto parsed = parse_absolute_url(c.input);
        if (c.text != nullptr) {
            ASSERT_TRUE(parsed) << parsed.error();
            EXPECT_EQ(parsed->text, c.text);
            EXPECT_EQ(parsed->scheme, c.scheme_or_error);
        } else {
            ASSERT_FALSE(parsed) << parsed->text;
            EXPECT_FALSE(parsed.error().empty());
            if (c.scheme_or_error != nullptr) {
                EXPECT_EQ(parsed.error(), c.scheme_or_error);
            }
        }
    }
}

}  // namespace
}  // namespace vantil::net
