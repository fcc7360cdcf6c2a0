// The HTTP helpers that the feed client and the package download share.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "net/http_status.hpp"

namespace vantil::net {
namespace {

// Checks the status range that counts as success, the text made from a status, and the reading of
// a Content-Length value.
TEST(HttpStatus, SuccessRangeAndReasonText) {
    for (const long status : {200L, 204L, 299L}) EXPECT_TRUE(is_success(status)) << status;
    for (const long status : {0L, 199L, 300L, 302L, 404L}) EXPECT_FALSE(is_success(status)) << status;
    EXPECT_EQ(status_with_reason(404), "404 Not Found");
    EXPECT_EQ(status_with_reason(599), "599 <unknown status code>");
    // Short codes are padded with zeros to three digits.
    EXPECT_EQ(status_with_reason(7), "007 <unknown status code>");
}

// Accepted are digits with at most one leading plus, up to the largest 64-bit value,
// 18446744073709551615. One more overflows and gives nullopt instead of wrapping to 0, and spaces,
// tabs, a minus sign or a hex prefix are refused, not trimmed.
TEST(HttpStatus, ParseContentLength) {
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"0", 0},
        {"614417", 614417},
        {"+12", 12},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"-1", std::nullopt},
        {"++1", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"1 2", std::nullopt},
        {" 12", std::nullopt},
        {"12\t", std::nullopt},
        {"0x10", std::nullopt},
        {"12\x7f", std::nullopt},
        {"\xc3\xa9", std::nullopt},
    };
    for (const auto& [text, total] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_content_length(text), total);
    }
}

}  // namespace
}  // namespace vantil::net
