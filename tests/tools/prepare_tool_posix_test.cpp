// The maker's tool, run as a separate program the way a maker runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "support/scoped_temp_root.hpp"
#include "support/test_paths.hpp"

namespace {

// Runs the prepare command through a POSIX shell and checks its exit code and stdout. The fixture
// helper and the literal arguments carry their own single quotes, run_tool joins them into one
// command line, and the JSON printed under --json is parsed from the captured text. What goes to
// stderr is discarded, so the failure cases rest on the exit code and on the JSON, which a failed
// run prints as well.
struct Run {
    int code;
    std::string out;
};

// The arguments go to the shell as they are, so the caller has to quote those with spaces.
Run run_tool(const std::string& arguments) {
    const std::string command = "'" + vantil::test::tool().string() + "' prepare " + arguments + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // pclose waits for the tool and returns a wait status, from which WEXITSTATUS takes the exit
    // code. The output is read to its end first, so the tool cannot block on a full pipe.
    const int status = ::pclose(pipe);
    return {WEXITSTATUS(status), out};
}

// Quoted for the shell; the path itself must hold no single quote.
std::string fixture(const char* name) {
    return "'" + vantil::test::fixture(name).string() + "'";
}

TEST(PrepareTool, ReportsTheRecordAndTheCommandLine) {
    vantil::test::ScopedTempRoot temp;
    const auto run = run_tool(fixture("installers/zip/setup-exe.zip") +
                              " --name 'Vantil Studio' --version 2.7.0 --install-mode quiet"
                              " --start-arg 'two words' --start-arg '' --installer-arg /NCRC --json");
    ASSERT_EQ(run.code, 0) << run.out;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["ok"], true);
    EXPECT_EQ(json["kind"], "nsis");
    const std::string dir = json["directory"];
    EXPECT_EQ(std::filesystem::path(dir).parent_path(), temp.temp());
    EXPECT_EQ(json["installer"], dir + "/Setup.exe");
    EXPECT_EQ(json["program"], dir + "/Setup.exe");
    EXPECT_EQ(json["parameters"], "/S /UPDATE /R /ARGS \"two words\" \"\" /NCRC");
    // Left for inspection.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/Setup.exe"));
}

TEST(PrepareTool, MsiAndErrorsAndUsage) {
    vantil::test::ScopedTempRoot temp;
    // The expected msiexec path starts with SYSTEMROOT, which a POSIX system does not normally
    // set, so the test supplies it for this run.
    vantil::test::set_environment("SYSTEMROOT", "C:\\Windows");
    const auto msi =
        run_tool(fixture("installers/marker.msi") + " --name 'Vantil Studio' --version 2.7.0 --no-relaunch --json");
    vantil::test::set_environment("SYSTEMROOT", "");
    ASSERT_EQ(msi.code, 0) << msi.out;
    const auto json = nlohmann::json::parse(msi.out);
    EXPECT_EQ(json["kind"], "msi");
    EXPECT_EQ(json["program"], "C:\\Windows\\System32\\msiexec.exe");
    const std::string installer = json["installer"];
    EXPECT_EQ(json["parameters"], "/i " + installer + " /passive /promptrestart");
    // The installer field comes with its quotes, as it stands in the parameters; the first and
    // last characters are cut off to get a path.
    EXPECT_TRUE(std::filesystem::is_regular_file(installer.substr(1, installer.size() - 2)));

    const auto bad = run_tool(fixture("installers/zip/dotdot-slash.zip") + " --name N --version 1.0.0 --json");
    EXPECT_EQ(bad.code, 1);
    const auto error = nlohmann::json::parse(bad.out);
    EXPECT_EQ(error["ok"], false);
    EXPECT_EQ(error["kind"], "Archive");
    EXPECT_EQ(error["message"], "invalid Zip archive: Invalid file path");

    // Usage errors give 2, unlike the bad archive's 1: no --name, an unknown install mode, no
    // package.
    EXPECT_EQ(run_tool(fixture("installers/marker.msi") + " --version 1.0.0").code, 2);
    EXPECT_EQ(run_tool(fixture("installers/marker.msi") + " --name N --version 1 --install-mode loud").code, 2);
    EXPECT_EQ(run_tool("--name N --version 1").code, 2);
}

}  // namespace
