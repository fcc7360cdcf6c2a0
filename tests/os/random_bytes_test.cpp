#include "os/random_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

TEST(RandomBytes, FillsEveryByteOfLargeAndEmptyBuffers) {
    // Two 4 KiB draws: all-zero output or two equal draws would mean the source was not used.
    std::vector<unsigned char> a(4096, 0), b(4096, 0);
    ASSERT_TRUE(vantil::os::fill_random_bytes(a).has_value());
    ASSERT_TRUE(vantil::os::fill_random_bytes(b).has_value());
    EXPECT_NE(a, b);
    EXPECT_FALSE(std::all_of(a.begin(), a.end(), [](unsigned char c) { return c == 0; }));
    // The tail is written too (a short read must be continued, not left as zeros).
    EXPECT_FALSE(std::all_of(a.end() - 64, a.end(), [](unsigned char c) { return c == 0; }));

    std::array<unsigned char, 0> none{};
    EXPECT_TRUE(vantil::os::fill_random_bytes(none).has_value());
}

}  // namespace
