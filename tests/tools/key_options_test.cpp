// --pubkey and --pubkey-file in every command that takes them: one usage rule, and a key file
// that cannot be read is an Io error (exit 1) wherever it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_paths.hpp"
#include "support/tool_run.hpp"

namespace {

using vantil::test::fixture;
using vantil::test::run_tool;

TEST(KeyOptions, OneRuleInEveryCommand) {
    const std::string key = fixture("minisign/key-a.pub").string();
    const std::string missing = vantil::test::build("key-options/no-such-key.pub").string();
    const std::string package = fixture("minisign/package.bin").string();
    const std::string signature = fixture("minisign/prehashed.minisig").string();
    // This test does not create the file and does not need it: every run of `lint` here has to
    // stop at the key options first.
    const std::string feed = vantil::test::build("key-options/latest.json").string();
    const struct {
        std::vector<std::string> args;  // the command and its other arguments
        // Decides the wording: a command that cannot work without a key says "give one of", the
        // others only object to getting both.
        bool required;
    } commands[] = {
        {{"verify", "--signature-file", signature, package}, true},
        {{"lint", feed}, true},
        {{"check", "--endpoint", "https://127.0.0.1:1/latest.json", "--current-version", "2.6.0"}, false},
        {{"release", feed, "--version", "2.7.0", "--base-url", "https://x.test/", "--nsis", package}, false},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.args.front());
        // The key options come after the positional arguments, so this also relies on options
        // being accepted there.
        const auto with = [&](std::vector<std::string> extra) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), extra.begin(), extra.end());
            return run_tool(args);
        };
        const auto unreadable = with({"--pubkey-file", missing});
        EXPECT_EQ(unreadable.exit_code, 1) << unreadable.err;
        EXPECT_TRUE(unreadable.err.starts_with("error: Io: cannot read ")) << unreadable.err;
        // A missing feed is an Io error as well, so the file name is what proves that the key was
        // the file that failed.
        EXPECT_NE(unreadable.err.find("no-such-key.pub"), std::string::npos) << unreadable.err;

        // The readable key file leaves the conflict as the only complaint, and exit code 2 marks
        // it as a usage error.
        const auto both = with({"--pubkey-file", key, "--pubkey", "AAAA"});
        EXPECT_EQ(both.exit_code, 2) << both.err;
        EXPECT_TRUE(both.err.starts_with(c.required ? "vantil-update: give one of --pubkey and --pubkey-file\n"
                                                    : "vantil-update: give --pubkey or --pubkey-file, not both\n"))
            << both.err;
        EXPECT_NE(both.err.find("usage: vantil-update " + c.args.front()), std::string::npos) << both.err;

        // The other commands may run without a key and would go on to their real work, so they are
        // left out.
        if (c.required) {
            const auto neither = with({});
            EXPECT_EQ(neither.exit_code, 2) << neither.err;
            EXPECT_TRUE(neither.err.starts_with("vantil-update: give one of --pubkey and --pubkey-file\n"))
                << neither.err;
        }
    }
}

}  // namespace
