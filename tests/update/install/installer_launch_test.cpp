// The texts of refused starts: the launch code is shared by both targets, and the system's
// own texts come from the platform the program runs on.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "update/install/installer_launcher.hpp"

namespace {

using namespace vantil::update;

// Some codes have fixed texts, and 27 and 31 share one, as do 28 and 30. A code with neither a
// fixed nor a system text, such as 25 or -1, is named by its number.
TEST(InstallerLaunch, ShellExecuteFailureTexts) {
    const struct {
        long long code;
        std::string text;
    } cases[] = {
        {0, "the system is out of memory or resources"},
        {26, "a sharing violation occurred"},
        {27, "no application is associated with the installer"},
        {31, "no application is associated with the installer"},
        {28, "the DDE transaction failed"},
        {30, "the DDE transaction failed"},
        {32, "the specified DLL was not found"},
        {1, "ShellExecuteW failed with code 1"},
        {4, "ShellExecuteW failed with code 4"},
        {12, "ShellExecuteW failed with code 12"},
        {25, "ShellExecuteW failed with code 25"},
        {-1, "ShellExecuteW failed with code -1"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell_execute_failure_text(c.code), c.text) << c.code;
    // These codes take the system's own text, which differs between platforms, so only the ending
    // is fixed: code 5 must end in " (os error 5)".
    for (const long long code : {2, 3, 5, 8, 11}) {
        const std::string text = shell_execute_failure_text(code);
        EXPECT_TRUE(text.ends_with(" (os error " + std::to_string(code) + ")")) << text;
        // With a one-digit code the suffix alone is 13 characters, so a longer text has words
        // before it.
        EXPECT_GT(text.size(), std::string(" (os error 2)").size()) << "the system's text comes first";
        std::cout << code << ": " << text << "\n";
    }
}

}  // namespace
