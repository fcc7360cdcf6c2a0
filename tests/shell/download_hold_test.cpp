// Downloads a page starts by itself: the first goes, the user is asked once before the second,
// and the answer holds for the page; a download the user started is never held.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/download_hold.hpp"

namespace {

using vantil::shell::DownloadHold;
using vantil::shell::DownloadVerdict;

// One step: a download starts ('a' by the page itself, 'u' by the user's click), or the user
// answers ('Y' allow, 'N' block, 'x' closes the prompt).
std::string run(const std::string& steps) {
    DownloadHold hold;
    std::string verdicts;
    for (const char step : steps) {
        switch (step) {
            case 'a':
            case 'u':
                switch (hold.start(step == 'u')) {
                    case DownloadVerdict::Go:
                        verdicts += 'g';
                        break;
                    case DownloadVerdict::Ask:
                        verdicts += '?';
                        break;
                    case DownloadVerdict::Wait:
                        verdicts += 'w';
                        break;
                    case DownloadVerdict::Refuse:
                        verdicts += 'r';
                        break;
                }
                break;
            case 'Y':
                hold.answer(true);
                break;
            case 'N':
                hold.answer(false);
                break;
            case 'x':
                hold.no_answer();
                break;
            default:
                ADD_FAILURE() << "unknown step " << step;
        }
    }
    return verdicts;
}

TEST(DownloadHold, AsksOnceBeforeThePagesSecondDownloadAndTheAnswerHolds) {
    struct Case {
        const char* steps;
        const char* verdicts;
    };
    const Case cases[] = {
        {"a", "g"},
        // Twenty by the page: one question, while the rest wait for it; allowed, all go.
        {"aaaaaaaaaaaaaaaaaaaa", "g?wwwwwwwwwwwwwwwwww"},
        {"aaaYaaa", "g?wggg"},
        {"aaNaaa", "g?rrr"},
        // The user's own downloads are never held, whatever the page was told.
        {"uuuuu", "ggggg"},
        {"auauaNu", "gg?gwg"},
        {"aaNuau", "g?grg"},
        // Closing the prompt answers nothing: the held ones do not go, the next one asks again.
        {"aaxaYa", "g??g"},
        {"aa", "g?"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.steps), c.verdicts) << c.steps;
}

}  // namespace
