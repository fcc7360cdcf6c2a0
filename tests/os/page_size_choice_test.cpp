// The page size for fresh memory follows what each size was measured to cost.
#include "os/page_size_choice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vantil::os {
namespace {

using Size = PageSizeChoice::Size;
using std::chrono::microseconds;

constexpr std::size_t kRange = std::size_t{2} << 20;

// Backs `ranges` ranges of 2 MiB, each at the size the choice names, with the costs given per
// size, and returns the sizes used, one letter each (H or S).
std::string back(PageSizeChoice& choice, int ranges, microseconds huge, microseconds small) {
    std::string used;
    for (int i = 0; i < ranges; ++i) {
        const Size size = choice.next();
        used += size == Size::Huge ? 'H' : 'S';
        choice.measured(size, kRange, size == Size::Huge ? huge : small);
    }
    return used;
}

std::size_t count(const std::string& used, char size) {
    return static_cast<std::size_t>(std::count(used.begin(), used.end(), size));
}

TEST(PageSizeChoice, StartsSmallTriesHugeAndKeepsTheCheaper) {
    // Huge pages at hand (one fault and one zeroing per 2 MiB): small ones are tried rarely.
    PageSizeChoice cheap_huge;
    const std::string at_hand = back(cheap_huge, 512, microseconds(40), microseconds(500));
    EXPECT_EQ(at_hand.substr(0, 2), "SH");
    EXPECT_LE(count(at_hand, 'S'), 8u) << at_hand;

    // Huge pages the host must first find memory for, ten times dearer: huge ones are tried
    // rarely, and less often each time.
    PageSizeChoice dear_huge;
    const std::string waiting = back(dear_huge, 512, microseconds(5000), microseconds(500));
    EXPECT_EQ(waiting.substr(0, 3), "SHS");
    EXPECT_LE(count(waiting, 'H'), 8u) << waiting;
    const auto second_try = waiting.find('H', 2);
    const auto third_try = waiting.find('H', second_try + 1);
    ASSERT_NE(third_try, std::string::npos) << waiting;
    EXPECT_GT(third_try - second_try, second_try - 1) << waiting;
    EXPECT_LE(count(waiting.substr(waiting.size() - PageSizeChoice::kLastTryAfter), 'H'), 1u)
        << "at most one try within the longest interval: " << waiting;
}

TEST(PageSizeChoice, FollowsACostThatChangesButNotOneLuckyRange) {
    // Huge pages cheap, then dear (the host's spare memory used up): small pages from the next
    // range on, and huge ones not tried again for a while.
    PageSizeChoice choice;
    back(choice, 64, microseconds(40), microseconds(500));
    ASSERT_EQ(choice.next(), Size::Huge);
    const std::string after = back(choice, 1 + PageSizeChoice::kFirstTryAfter, microseconds(5000), microseconds(500));
    EXPECT_EQ(after, "H" + std::string(PageSizeChoice::kFirstTryAfter, 'S'));

    // Dear for long, then cheap again: huge pages are back within the longest interval and a
    // few ranges.
    PageSizeChoice dear;
    back(dear, 600, microseconds(5000), microseconds(500));
    const std::string cheap_again = back(dear, PageSizeChoice::kLastTryAfter + 16, microseconds(40), microseconds(500));
    EXPECT_GE(count(cheap_again.substr(cheap_again.size() - 8), 'H'), 7u) << cheap_again;

    // Dear, but now and then a huge range the host still held is cheap: each such try costs at
    // most one more right after it, and huge pages do not come back.
    PageSizeChoice lucky;
    std::string used;
    int tries = 0;
    for (int i = 0; i < 1024; ++i) {
        const Size size = lucky.next();
        used += size == Size::Huge ? 'H' : 'S';
        if (size == Size::Huge) ++tries;
        const bool cheap = size == Size::Huge && tries % 3 == 0;
        lucky.measured(size, kRange,
                       size == Size::Small ? microseconds(500)
                       : cheap             ? microseconds(40)
                                           : microseconds(5000));
    }
    EXPECT_LE(count(used, 'H'), 16u) << used;
    EXPECT_EQ(lucky.next(), Size::Small) << used;
}

TEST(PageSizeChoice, SizesThatCostTheSameDoNotAlternate) {
    // A system without huge pages: both cost the same, give or take the noise of a busy CPU.
    PageSizeChoice choice;
    std::string used;
    for (int i = 0; i < 512; ++i) {
        const Size size = choice.next();
        used += size == Size::Huge ? 'H' : 'S';
        choice.measured(size, kRange, microseconds(i % 3 == 0 ? 600 : 500));
    }
    std::size_t switches = 0;
    for (std::size_t i = 1; i < used.size(); ++i) switches += used[i] != used[i - 1];
    EXPECT_LE(switches, 16u) << used;
}

TEST(PageSizeChoice, CostIsPerByteAndEmptyRangesCountForNothing) {
    // The last range of a package is often short: its cost is weighed per byte.
    PageSizeChoice choice;
    choice.measured(choice.next(), kRange, microseconds(500));
    ASSERT_EQ(choice.next(), Size::Huge);
    choice.measured(Size::Huge, kRange / 64, microseconds(40));  // 2.5 ms per 2 MiB
    EXPECT_EQ(choice.next(), Size::Small);

    PageSizeChoice untouched;
    untouched.measured(Size::Small, 0, microseconds(1000000));
    EXPECT_EQ(untouched.next(), Size::Small);
    untouched.measured(Size::Small, kRange, microseconds(500));
    EXPECT_EQ(untouched.next(), Size::Huge);
}

}  // namespace
}  // namespace vantil::os
