// The page of ours for a failed load: plain words for each failure, a growing pause, no way
// past a refused certificate, and the failing address kept out of the markup's reach.

#include <gtest/gtest.h>

#include "shell/failure_page.hpp"

namespace {

using vantil::shell::failure_page_html;
using vantil::shell::LoadFailure;
using vantil::shell::retry_pause;

// Attempts 0 and 1 both wait 1, then the pause doubles: attempt 6 gives 32, and attempt 7 would
// give 64 but is held at 60.
TEST(FailurePage, PauseGrowsAndStops) {
    const int expected[] = {1, 1, 2, 4, 8, 16, 32, 60, 60, 60};
    for (int attempt = 0; attempt < 10; ++attempt)
        EXPECT_EQ(retry_pause(attempt).count(), expected[attempt]) << attempt;
}

TEST(FailurePage, SaysWhatFailedAndOffersRetryOnly) {
    struct Case {
        LoadFailure failure;
        const char* words;
    };
    const Case cases[] = {
        {LoadFailure::NoConnection, "cannot reach studio.vantil-cloud.dev"},
        {LoadFailure::Certificate, "certificate is not valid"},
        {LoadFailure::ServerError, "answered with the error 503"},
        {LoadFailure::PageEnded, "ended unexpectedly"},
    };
    for (const auto& c : cases) {
        const auto html = failure_page_html(c.failure, "https://studio.vantil-cloud.dev/app", 503, 3);
        EXPECT_NE(html.find(c.words), std::string::npos) << html;
        EXPECT_NE(html.find(">Retry</button>"), std::string::npos);
        // The attempt passed above is 3, so the page's countdown must start at the pause expected
        // for attempt 3, which is 4.
        EXPECT_NE(html.find("let left = 4;"), std::string::npos);
        // The second search starts one character past the first match, so it finds only a further
        // button; that there is one at all rests on the Retry check above.
        EXPECT_EQ(html.find("<button", html.find("<button") + 1), std::string::npos) << "one button only";
        for (const char* bypass : {"anyway", "Proceed", "Continue", "exception", "unsafe"})
            EXPECT_EQ(html.find(bypass), std::string::npos) << bypass;
    }
}

TEST(FailurePage, TheAddressCannotBreakOutOfTheScriptOrTheText) {
    const auto html = failure_page_html(LoadFailure::NoConnection,
                                        "https://evil.example/</script><script>alert(1)</script>\"'", 0, 1);
    EXPECT_EQ(html.find("</script><script>alert"), std::string::npos);
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    // An HTML parser ends a script at "</script" even inside a string literal, so the angle
    // brackets must be written as escapes, which JavaScript reads back as the same characters.
    EXPECT_NE(html.find("\\u003c/script\\u003e"), std::string::npos);
}

}  // namespace
