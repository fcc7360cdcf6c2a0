// Real launches under Windows (Wine in CI): a child program performs the install, because a
// started installer ends the process that started it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "os/native_text.hpp"
#include "support/program_run.hpp"
#include "support/scoped_temp_root.hpp"
#include "support/test_paths.hpp"
#include "update/install/installer_command.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs a program and returns its exit code (or -1 when it could not start or did not end).
int run(const fs::path& program, const std::vector<std::wstring>& args) {
    return vantil::test::run_native(program, args).exit_code;
}

fs::path child() {
    return vantil::test::native_path(VANTIL_INSTALL_LAUNCH_CHILD);
}

// Polls every 100 ms, because the installer is a process of its own and may still be working after
// the child has exited. Returns false once the limit has passed.
bool wait_for(const fs::path& file, std::chrono::seconds limit) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(file)) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

fs::path msiexec() {
    wchar_t root[MAX_PATH];
    // The returned length leaves out the terminating null, so exactly n characters form the path.
    const DWORD n = ::GetEnvironmentVariableW(L"SYSTEMROOT", root, MAX_PATH);
    return fs::path(std::wstring(root, n)) / L"System32" / L"msiexec.exe";
}

TEST(InstallerLaunchWindows, NsisInstallerReceivesTheUpdateArguments) {
    vantil::test::ScopedTempRoot temp;
    const fs::path recorded = temp.root() / "cmdline.txt";
    // The recording installer learns where to write from this variable, which it inherits through
    // the child.
    vantil::test::set_environment("VANTIL_TEST_CMDLINE_FILE", vantil::os::native_to_utf8(recorded.native()));
    const fs::path report = temp.root() / "report.txt";
    // The child takes the report file, the package and the mode, then the start arguments. One
    // that begins with --installer-arg= goes to the installer instead, so /NCRC is expected before
    // /ARGS.
    const int code = run(child(), {report.wstring(), vantil::test::fixture("installers/recorder.exe").wstring(),
                                   L"passive", L"two words", L"--flag=a/b", L"", L"--installer-arg=/NCRC"});
    // Reset so that later tests do not inherit it. A started installer keeps the copy it was given
    // at its start.
    vantil::test::set_environment("VANTIL_TEST_CMDLINE_FILE", "");
    EXPECT_EQ(code, 0) << (fs::exists(report) ? vantil::test::read_text(report) : "");
    // A report with this line alone means the before-exit action ran and no error followed.
    EXPECT_EQ(vantil::test::read_text(report), "before-exit\n");
    ASSERT_TRUE(wait_for(recorded, 60s)) << "the installer did not record its command line";
    const std::string line = vantil::test::read_text(recorded);
    EXPECT_NE(line.find("Vantil Studio-2.7.0-installer.exe"), std::string::npos) << line;
    // The installer arguments come before the relaunch part, which the installer hands on.
    EXPECT_NE(line.find(" /P /UPDATE /R /NCRC /ARGS \"two words\" \"--flag=a/b\" \"\""), std::string::npos) << line;
    // The installer file stays for the installer.
    const auto dirs = temp.update_directories();
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_TRUE(fs::exists(*dirs.begin() / L"Vantil Studio-2.7.0-installer.exe"));
}

// Covers a package that passes preparation but that Windows cannot start: the error must be
// reported and the written file deleted.
TEST(InstallerLaunchWindows, RefusedStartIsIoAndDeletesTheInstaller) {
    vantil::test::ScopedTempRoot temp;
    const fs::path package = temp.root() / "mz.bin";
    // The temporary stream closes at the end of this statement, so both bytes are on disk before
    // the child reads them.
    std::ofstream(package, std::ios::binary) << "MZ";
    const fs::path report = temp.root() / "report.txt";
    const int code = run(child(), {report.wstring(), package.wstring(), L"passive"});
    EXPECT_EQ(code, 3);
    const std::string text = vantil::test::read_text(report);
    std::cout << "refused start reported: " << text;
    // The order matters: the before-exit action has already run when the start is attempted, so
    // its line precedes the error even though nothing was started.
    ASSERT_TRUE(text.starts_with("before-exit\nIo: ")) << text;
    // The compared string is the report with an empty message, so a longer one carries the
    // system's text.
    EXPECT_GT(text.size(), std::string("before-exit\nIo: \n").size());
    const auto dirs = temp.update_directories();
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_TRUE(fs::is_empty(*dirs.begin())) << "the 2-byte installer is deleted, the directory stays";
}

TEST(InstallerLaunchWindows, StartArgumentsTheInstallerWouldTakeAsASwitchStartNothing) {
    vantil::test::ScopedTempRoot temp;
    const fs::path recorded = temp.root() / "cmdline.txt";
    vantil::test::set_environment("VANTIL_TEST_CMDLINE_FILE", vantil::os::native_to_utf8(recorded.native()));
    const fs::path report = temp.root() / "report.txt";
    // The quote inside x" /S y could end the quoted argument early, and the installer would then
    // read /S as a switch of its own.
    const int code = run(child(), {report.wstring(), vantil::test::fixture("installers/recorder.exe").wstring(),
                                   L"passive", L"x\" /S y"});
    vantil::test::set_environment("VANTIL_TEST_CMDLINE_FILE", "");
    EXPECT_EQ(code, 3);
    // Refused before the before-exit action: the application stays as it was.
    EXPECT_EQ(vantil::test::read_text(report), "Io: " + std::string(vantil::update::kStartArgumentSwitchText) + "\n");
    // An installer started by mistake would write its file some time after the child exits;
    // without this pause the next check could pass too early.
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(fs::exists(recorded)) << "an installer was started";
    const auto dirs = temp.update_directories();
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_TRUE(fs::is_empty(*dirs.begin())) << "the installer is deleted, the directory stays";
}

TEST(InstallerLaunchWindows, MsiIsStartedThroughMsiexec) {
    vantil::test::ScopedTempRoot temp;
    const fs::path msi = vantil::test::fixture("installers/marker.msi");
    const fs::path target = temp.root() / "msi-target";
    // The package may be left installed by an earlier run in this prefix.
    run(msiexec(), {L"/x", msi.wstring(), L"/qn"});
    const fs::path report = temp.root() / "report.txt";
    // INSTALLDIR is handed to msiexec as an installer argument, so the package puts marker.txt
    // below this test's own temporary root.
    const int code = run(child(), {report.wstring(), msi.wstring(), L"passive",
                                   L"--installer-arg=INSTALLDIR=" + target.wstring() + L"\\"});
    EXPECT_EQ(code, 0) << (fs::exists(report) ? vantil::test::read_text(report) : "");
    // The outcome is only stored here and judged after the removal, so the package is uninstalled
    // whether or not it arrived.
    const bool installed = wait_for(target / "marker.txt", 90s);
    // Give msiexec time to finish before removing the package again.
    std::this_thread::sleep_for(2s);
    run(msiexec(), {L"/x", msi.wstring(), L"/qn"});
    EXPECT_TRUE(installed) << "msiexec did not install the package";
}

}  // namespace
