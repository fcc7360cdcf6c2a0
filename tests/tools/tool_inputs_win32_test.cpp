// The tool reads packages, keys and signatures only from regular files: a device name (COM1
// would be read forever), a folder or a file another program holds is refused with a text that
// says so.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scoped_temp_root.hpp"
#include "support/test_paths.hpp"
#include "support/tool_run.hpp"

namespace {

// Gives the tool device names, a folder and a locked package, and checks the exit code and the
// reason on standard error. The first test is a table of refusals that differ in command, argument
// position and spelling of the name. The second holds a real package open while the tool runs,
// then runs the same command again after letting go.
constexpr const char* kDevice = "it names a device, not a file";

using vantil::test::run_tool;

TEST(ToolInputs, DeviceNamesAndFoldersAreRefused) {
    vantil::test::ScopedTempRoot temp;
    const std::string folder = temp.root().string();
    const std::string key = vantil::test::fixture("minisign/key-a.pub").string();
    const std::string signature = vantil::test::fixture("minisign/prehashed.minisig").string();
    const std::string package = vantil::test::fixture("minisign/package.bin").string();
    // The spellings matter: `nul` expects the same refusal as `NUL`, and `com2.txt` inside an
    // existing folder still counts as a device despite its path and extension. The expected text
    // repeats the path just as it was given, so letter case has to survive into the message.
    const struct {
        std::vector<std::string> args;
        std::string path;
        const char* problem;
    } cases[] = {
        {{"prepare", "COM1", "--name", "N", "--version", "1.0.0"}, "COM1", kDevice},
        {{"prepare", "NUL", "--name", "N", "--version", "1.0.0"}, "NUL", kDevice},
        {{"prepare", "CON", "--name", "N", "--version", "1.0.0"}, "CON", kDevice},
        {{"prepare", "CONIN$", "--name", "N", "--version", "1.0.0"}, "CONIN$", kDevice},
        {{"prepare", folder + "\\com2.txt", "--name", "N", "--version", "1.0.0"}, folder + "\\com2.txt", kDevice},
        {{"prepare", folder, "--name", "N", "--version", "1.0.0"}, folder, "it is a folder, not a file"},
        {{"verify", "--pubkey-file", "COM1", "--signature-file", signature, package}, "COM1", kDevice},
        {{"verify", "--pubkey-file", key, "--signature-file", "nul", package}, "nul", kDevice},
        {{"verify", "--pubkey-file", key, "--signature-file", signature, "LPT1"}, "LPT1", kDevice},
    };
    for (const auto& c : cases) {
        const auto run = run_tool(c.args);
        EXPECT_EQ(run.exit_code, 1) << c.args[0] << " " << c.path << ": " << run.err;
        EXPECT_NE(run.err.find("cannot read " + c.path + ": " + c.problem), std::string::npos)
            << c.args[0] << " " << c.path << ": " << run.err;
    }
    // Refused `prepare` runs must leave no update directory behind in the temp root.
    EXPECT_TRUE(temp.update_directories().empty());
}

TEST(ToolInputs, ALockedPackageIsInUseByAnotherProgram) {
    vantil::test::ScopedTempRoot temp;
    // A private copy is locked, so the shared fixture stays open to other tests.
    const std::filesystem::path package = temp.root() / "locked.zip";
    std::filesystem::copy_file(vantil::test::fixture("installers/zip/setup-exe.zip"), package);
    // Held without sharing, as an installer being written or scanned would be.
    const HANDLE held = ::CreateFileW(package.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null. Without the lock the next
    // run would simply succeed, so the test stops here.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle is closed straight after this run and before the checks, so a failed expectation
    // can't leave the file locked for the second run.
    const auto run = run_tool({"prepare", package.string(), "--name", "N", "--version", "1.0.0"});
    ::CloseHandle(held);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("cannot read " + package.string() + ": it is in use by another program"), std::string::npos)
        << run.err;
    // Same command, same file, no lock: success here shows that the refusal came from the lock and
    // not from the package or the arguments.
    const auto after = run_tool({"prepare", package.string(), "--name", "N", "--version", "1.0.0"});
    EXPECT_EQ(after.exit_code, 0) << after.err;
}

}  // namespace
