// The maker's `vantil-update prepare`, run as a separate program the way a maker runs it, with
// its arguments handed over unchanged (no shell between), on both targets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "os/native_text.hpp"
#include "support/scoped_temp_root.hpp"
#include "support/test_paths.hpp"
#include "support/tool_run.hpp"

namespace {

namespace fs = std::filesystem;
using vantil::os::native_to_utf8;
using vantil::os::utf8_to_native;

// Hands prepare its arguments as a list, in UTF-8, and checks the exit code, the JSON or text on
// stdout and the files left behind. Paths go from native form to UTF-8 on the way in and back
// again on the way out, so the same tests hold on both targets. Each test opens a temporary root
// first, since the update directories are expected directly inside its temporary directory. Exit
// code 1 means that the package could not be prepared, 2 that the arguments were wrong.
vantil::test::ToolRun run_prepare(std::vector<std::string> args) {
    args.insert(args.begin(), "prepare");
    return vantil::test::run_tool(args);
}

std::string fixture(const char* name) {
    return native_to_utf8(vantil::test::fixture(name).native());
}

// The results are compared as paths, not as text, so the kind of separator makes no difference on
// Windows. A value that is not a string makes get throw.
fs::path path_of(const nlohmann::json& text) {
    return fs::path(utf8_to_native(text.get<std::string>()));
}

TEST(PrepareTool, ReportsTheRecordAndTheCommandLine) {
    vantil::test::ScopedTempRoot temp;
    // The empty --start-arg has to survive as an argument of its own: it becomes the "" at the end
    // of the parameters. Quiet mode accounts for the /S there; without --install-mode a later test
    // gets /P.
    const auto run = run_prepare({fixture("installers/zip/setup-exe.zip"), "--name", "Vantil Studio", "--version",
                                  "2.7.0", "--install-mode", "quiet", "--start-arg", "two words", "--start-arg", "",
                                  "--installer-arg", "/NCRC", "--json"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["ok"], true);
    EXPECT_EQ(json["kind"], "nsis");
    const fs::path dir = path_of(json["directory"]);
    EXPECT_EQ(dir.parent_path(), temp.temp());
    EXPECT_EQ(path_of(json["installer"]), dir / "Setup.exe");
    EXPECT_EQ(path_of(json["program"]), dir / "Setup.exe");
    // The installer arguments come before the relaunch part, which the installer hands on.
    EXPECT_EQ(json["parameters"], "/S /UPDATE /R /NCRC /ARGS \"two words\" \"\"");
    // Left for inspection.
    EXPECT_TRUE(fs::is_regular_file(dir / "Setup.exe"));
}

TEST(PrepareTool, MsiAndErrorsAndUsage) {
    vantil::test::ScopedTempRoot temp;
    // An existing SYSTEMROOT is kept, as on Windows; elsewhere C:\Windows is set for this one run.
    // The expected msiexec path is built from the same root either way.
    const char* existing_root = std::getenv("SYSTEMROOT");
    const std::string root = existing_root ? existing_root : "C:\\Windows";
    if (!existing_root) vantil::test::set_environment("SYSTEMROOT", root);
    const auto msi = run_prepare(
        {fixture("installers/marker.msi"), "--name", "Vantil Studio", "--version", "2.7.0", "--no-relaunch", "--json"});
    if (!existing_root) vantil::test::set_environment("SYSTEMROOT", "");
    ASSERT_EQ(msi.exit_code, 0) << msi.out << msi.err;
    const auto json = nlohmann::json::parse(msi.out);
    EXPECT_EQ(json["kind"], "msi");
    EXPECT_EQ(json["program"], root + "\\System32\\msiexec.exe");
    const std::string installer = json["installer"];
    // The installer field already holds its quotes, so it goes into the expected text unchanged.
    // With --no-relaunch and no further arguments, nothing follows /promptrestart.
    EXPECT_EQ(json["parameters"], "/i " + installer + " /passive /promptrestart");
    // Something must stand between the two quotes. "C:\a.msi" has 10 characters with its quotes,
    // and substr(1, 8) leaves the path; on an empty string substr(1, ...) would throw.
    ASSERT_GT(installer.size(), 2u);
    EXPECT_TRUE(fs::is_regular_file(utf8_to_native(installer.substr(1, installer.size() - 2))));

    const auto bad =
        run_prepare({fixture("installers/zip/dotdot-slash.zip"), "--name", "N", "--version", "1.0.0", "--json"});
    EXPECT_EQ(bad.exit_code, 1);
    const auto error = nlohmann::json::parse(bad.out);
    EXPECT_EQ(error["ok"], false);
    EXPECT_EQ(error["kind"], "Archive");
    EXPECT_EQ(error["message"],
              "invalid Zip archive: Invalid file path: entry `../escape.txt`: `..` leads out of the destination");

    const std::string msi_file = fixture("installers/marker.msi");
    // No --name, an unknown install mode, and no package: faults in the arguments, so each gives 2
    // and the usage line, not the 1 of the bad archive.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{msi_file, "--version", "1.0.0"},
                                               {msi_file, "--name", "N", "--version", "1", "--install-mode", "loud"},
                                               {"--name", "N", "--version", "1"}}) {
        const auto run = run_prepare(args);
        EXPECT_EQ(run.exit_code, 2) << testing::PrintToString(args);
        EXPECT_NE(run.err.find("usage: vantil-update prepare"), std::string::npos) << run.err;
    }
}

// Names, paths and start arguments outside any ANSI code page (Cyrillic, CJK, a symbol) arrive
// as given: the directory is named after them and the installer gets them unchanged.
TEST(PrepareTool, ArgumentsOutsideTheAnsiCodePageArriveIntact) {
    vantil::test::ScopedTempRoot temp;
    const std::string name = "Vántil Студия 日本";
    const std::string start_arg = "naïve 日本 ✓";
    // Built from the native form, since on Windows a narrow string would be read in the ANSI code
    // page and these characters could be lost.
    const fs::path package = temp.root() / fs::path(utf8_to_native("pâquet 日本.zip"));
    fs::copy_file(vantil::test::fixture("installers/zip/setup-exe.zip"), package);

    const auto run = run_prepare(
        {native_to_utf8(package.native()), "--name", name, "--version", "2.7.0", "--start-arg", start_arg, "--json"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const auto json = nlohmann::json::parse(run.out);
    const fs::path dir = path_of(json["directory"]);
    EXPECT_EQ(dir.parent_path(), temp.temp());
    // The name is followed by the version and -updater-; the rest of the directory name is left
    // open.
    EXPECT_TRUE(native_to_utf8(dir.filename().native()).starts_with(name + "-2.7.0-updater-")) << json["directory"];
    EXPECT_TRUE(fs::is_regular_file(dir / "Setup.exe"));
    EXPECT_EQ(json["parameters"], "/P /UPDATE /R /ARGS \"" + start_arg + "\"");

    // Without --json the result comes as lines of text. The line break at the start of the
    // searched text makes sure that "directory:" begins a line.
    const auto text = run_prepare({native_to_utf8(package.native()), "--name", name, "--version", "2.7.0"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    const std::string stem = native_to_utf8((temp.temp() / fs::path(utf8_to_native(name))).native());
    EXPECT_NE(text.out.find("\ndirectory: " + stem + "-2.7.0-updater-"), std::string::npos) << text.out;
}

}  // namespace
