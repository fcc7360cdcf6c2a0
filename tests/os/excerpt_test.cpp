#include <gtest/gtest.h>

#include "os/excerpt.hpp"

namespace vantil::os {
namespace {

TEST(Excerpt, CutsLongTextsAtACharacterBoundary) {
    EXPECT_EQ(excerpt("short"), "short");
    EXPECT_EQ(excerpt(std::string(kMaxQuoted, 'a')), std::string(kMaxQuoted, 'a'));
    EXPECT_EQ(excerpt(std::string(5000, 'a')), std::string(kMaxQuoted, 'a') + "... (5000 bytes)");
    // "é" is two bytes; a cut between them steps back before the character.
    EXPECT_EQ(excerpt("ab\xc3\xa9"
                      "cd",
                      3),
              "ab... (6 bytes)");
    EXPECT_EQ(excerpt("ab\xc3\xa9"
                      "cd",
                      4),
              "ab\xc3\xa9"
              "... (6 bytes)");
}

}  // namespace
}  // namespace vantil::os
