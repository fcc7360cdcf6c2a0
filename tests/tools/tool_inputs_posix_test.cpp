// The tool reads packages, keys and signatures only from regular files: /dev/zero, a FIFO
// without a writer or a folder is refused at once instead of being read forever.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scoped_temp_root.hpp"
#include "support/test_paths.hpp"
#include "support/tool_run.hpp"

namespace {

// Runs the tool on one unreadable path per case and checks that it ends with exit code 1 and names
// both the path and the problem on standard error. The two constants are the problem texts that
// the case table pairs with its paths. In the `verify` cases just one argument is bad and the
// others are good fixtures, so the path in the message shows which input was refused.
constexpr const char* kNotRegular = "it is not a regular file (a device, pipe or socket)";
constexpr const char* kFolder = "it is a folder, not a file";

// Run under timeout(1), so that a tool that blocks fails the case instead of the whole run.
vantil::test::ToolRun run_tool(std::vector<std::string> args) {
    // timeout(1) takes the limit in seconds first, then the program to run. GNU timeout exits with
    // 124 when the limit passes, so a blocked tool fails the check for exit code 1.
    args.insert(args.begin(), {"20", vantil::test::tool().string()});
    return vantil::test::run_program("/usr/bin/timeout", args);
}

TEST(ToolInputs, OnlyRegularFilesAreRead) {
    vantil::test::ScopedTempRoot temp;
    const std::string fifo = (temp.root() / "fifo").string();
    // Opening a FIFO for reading normally blocks until a writer appears, and the test never opens
    // one. ASSERT stops here, as the FIFO cases mean nothing without it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = temp.root().string();
    const std::string key = vantil::test::fixture("minisign/key-a.pub").string();
    const std::string signature = vantil::test::fixture("minisign/prehashed.minisig").string();
    const std::string package = vantil::test::fixture("minisign/package.bin").string();
    const struct {
        std::vector<std::string> args;
        std::string path;
        const char* problem;
    } cases[] = {
        {{"prepare", "/dev/zero", "--name", "N", "--version", "1.0.0"}, "/dev/zero", kNotRegular},
        {{"prepare", fifo, "--name", "N", "--version", "1.0.0"}, fifo, kNotRegular},
        {{"prepare", folder, "--name", "N", "--version", "1.0.0"}, folder, kFolder},
        {{"verify", "--pubkey-file", "/dev/zero", "--signature-file", signature, package}, "/dev/zero", kNotRegular},
        {{"verify", "--pubkey-file", key, "--signature-file", fifo, package}, fifo, kNotRegular},
        {{"verify", "--pubkey-file", key, "--signature-file", signature, "/dev/zero"}, "/dev/zero", kNotRegular},
        {{"verify", "--pubkey-file", key, "--signature-file", signature, fifo}, fifo, kNotRegular},
        {{"verify", "--pubkey-file", folder, "--signature-file", signature, package}, folder, kFolder},
    };
    // One FIFO and one folder serve several cases, which works because a refused run has no reason
    // to change them.
    for (const auto& c : cases) {
        const auto run = run_tool(c.args);
        EXPECT_EQ(run.exit_code, 1) << c.args[0] << " " << c.path << ": " << run.err;
        EXPECT_NE(run.err.find("cannot read " + c.path + ": " + c.problem), std::string::npos)
            << c.args[0] << " " << c.path << ": " << run.err;
    }
    EXPECT_TRUE(temp.update_directories().empty());
}

}  // namespace
