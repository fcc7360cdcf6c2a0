// `vantil-update prepare --name/--version`: each must be one plain name, so the update directory
// lands directly inside the temporary directory on every platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scoped_temp_root.hpp"
#include "support/test_paths.hpp"
#include "support/tool_run.hpp"

namespace {

// Runs prepare with a chosen name and version and checks which pairs it takes. The helper fixes
// the package to one good archive, so the outcome depends on the name and version alone. Accepted
// and refused pairs each get a fresh temporary root, where the update directories are counted
// afterwards. Exit code 2 stands for a refused argument, 0 for a prepared update. The middle test
// looks just at how much of a bad input is quoted on stderr.
vantil::test::ToolRun prepare(const std::string& name, const std::string& version) {
    return vantil::test::run_tool({"prepare", vantil::test::fixture("installers/zip/setup-exe.zip").string(), "--name",
                                   name, "--version", version});
}

TEST(PrepareNames, SeparatorsDrivesStreamsAndDevicesAreRefused) {
    // The separators of both platforms are refused everywhere, so a\b fails on POSIX too. A colon
    // can mean a drive or an NTFS stream; CON, nul.txt and COM1 name Windows devices, even with an
    // extension; and Windows drops a trailing dot or space. The last case fails on length: 200 +
    // 50 characters are too many, while 200 + 5 pass in PlainNamesArePrepared.
    const struct {
        std::string name;
        std::string version;
        std::string problem;  // part of the message
    } cases[] = {
        {"../x", "1.0.0", "is not a plain file name"},
        {"a/b", "1.0.0", "is not a plain file name"},
        {"a\\b", "1.0.0", "is not a plain file name"},
        {"..\\x", "1.0.0", "is not a plain file name"},
        {"\\x", "1.0.0", "is not a plain file name"},
        {"C:x", "1.0.0", "is not a plain file name"},
        {"C:\\x", "1.0.0", "is not a plain file name"},
        {"a:b", "1.0.0", "is not a plain file name"},
        {"CON", "1.0.0", "is not a plain file name"},
        {"nul.txt", "1.0.0", "is not a plain file name"},
        {"x.", "1.0.0", "is not a plain file name"},
        {"x ", "1.0.0", "is not a plain file name"},
        {"..", "1.0.0", "is not a plain file name"},
        {"", "1.0.0", "the name is empty"},
        {"Vantil Studio", "1.0/../../x", "is not a plain file name"},
        {"Vantil Studio", "2.7.0:stream", "is not a plain file name"},
        {"Vantil Studio", "COM1", "is not a plain file name"},
        {std::string(200, 'n'), std::string(50, 'v'), "too long"},
    };
    for (const auto& c : cases) {
        vantil::test::ScopedTempRoot temp;
        // Taken before the run, so the comparison after it shows whether a refused call changed
        // anything the snapshot covers.
        const auto before = temp.snapshot_outside({});
        const auto run = prepare(c.name, c.version);
        EXPECT_EQ(run.exit_code, 2) << c.name << " " << c.version << ": " << run.out << run.err;
        EXPECT_NE(run.err.find("--name and --version: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.problem), std::string::npos) << c.name << " " << c.version << ": " << run.err;
        EXPECT_TRUE(temp.update_directories().empty()) << c.name;
        EXPECT_EQ(temp.snapshot_outside({}), before) << c.name;
    }
}

TEST(PrepareNames, UsageErrorsCutTheQuotedInput) {
    // Within the Windows command line's 32767 characters.
    const std::string huge(30000, 'n');
    const std::string cut = std::string(1024, 'n') + "... (30000 bytes)";
    // The cut keeps 1024 bytes of the input and then gives its full size. In the unknown option
    // the two dashes count as well: 2 + 1022 = 1024 shown, 2 + 30000 = 30002 in all. The colon
    // that makes the first name invalid is itself cut off, but counted in the 30001.
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"prepare", vantil::test::fixture("installers/zip/setup-exe.zip").string(), "--name", huge + ":", "--version",
          "1.0.0"},
         "--name and --version: the name \"" + std::string(1024, 'n') + "... (30001 bytes)\" is not a plain file name"},
        {{"prepare", "--" + huge}, "unknown option --" + std::string(1022, 'n') + "... (30002 bytes)"},
        {{"check", "--endpoint", "https://localhost/latest.json", "--current-version", "1.0.0", "--header", huge},
         "--header must look like \"Name: value\", got \"" + cut + "\""},
        {{"check", "--endpoint", "https://localhost/latest.json", "--current-version", "1.0.0", huge},
         "unexpected argument " + cut},
        {{"lint", "feed.json", "--pubkey", "abc", "--package-kind", huge},
         "--package-kind: unknown package kind \"" + cut + "\""},
        {{huge}, "unknown command '" + cut + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const auto run = vantil::test::run_tool(c.args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.err.find("vantil-update: " + c.problem), std::string::npos) << run.err.substr(0, 2000);
        // Leaves room for usage text beside the cut input, yet stays far below the 30000 bytes
        // passed in.
        EXPECT_LT(run.err.size(), 8000u);
    }
}

TEST(PrepareNames, PlainNamesArePrepared) {
    for (const auto& [name, version] : std::vector<std::pair<std::string, std::string>>{
             {"Vantil Studio", "2.7.0"}, {"Vantil Studio", "2.7.0-rc.1+build.5"}, {std::string(200, 'n'), "1.0.0"}}) {
        vantil::test::ScopedTempRoot temp;
        const auto run = prepare(name, version);
        EXPECT_EQ(run.exit_code, 0) << name << ": " << run.err;
        EXPECT_EQ(temp.update_directories().size(), 1u) << name;
    }
}

}  // namespace
