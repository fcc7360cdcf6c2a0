// `vantil-update prepare --launch` under Windows (Wine): the tool starts the installer for real
// and ends with 0; the stand-in installer records the command line it received.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "os/native_text.hpp"
#include "support/program_run.hpp"
#include "support/scoped_temp_root.hpp"
#include "support/test_paths.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the tool with --launch and checks what the started installer received or, when Windows
// cannot start it, what is reported. The installer may still be running when the tool has ended,
// so wait_for polls every 100 ms for the file it records and gives up with false after the limit.
// The recorded command line is then read as UTF-16 and compared as wide text, so characters
// outside the ANSI code page are checked without a conversion.
bool wait_for(const fs::path& file, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(file)) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Joins byte pairs, low byte first: 41 00 becomes 0x0041, an A. The shift binds tighter than the
// |, and an odd last byte is dropped by the division.
std::wstring read_utf16(const fs::path& file) {
    const auto bytes = vantil::test::read_file(file);
    std::wstring text(bytes.size() / 2, L'\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<wchar_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return text;
}

TEST(PrepareToolLaunch, StartsTheInstallerWithStartArgumentsOutsideTheAnsiCodePage) {
    vantil::test::ScopedTempRoot temp;
    const fs::path recorded = temp.root() / "cmdline.txt";
    // The path reaches the installer through the environment it inherits from the tool, so it has
    // to be set before the tool starts.
    vantil::test::set_environment("VANTIL_TEST_CMDLINE_FILE", vantil::os::native_to_utf8(recorded.native()));
    const auto run = vantil::test::run_native(
        vantil::test::tool(), {L"prepare", vantil::test::fixture("installers/recorder.exe").wstring(), L"--name",
                               L"Vantil Studio", L"--version", L"2.7.0", L"--start-arg", L"two words", L"--start-arg",
                               L"naïve 日本 ✓", L"--installer-arg", L"/NCRC", L"--launch"});
    vantil::test::set_environment("VANTIL_TEST_CMDLINE_FILE", "");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    // The installer arguments come before the relaunch part, which the installer hands on.
    EXPECT_NE(run.out.find("\nparameters: /P /UPDATE /R /NCRC /ARGS \"two words\" \"naïve 日本 ✓\"\n"),
              std::string::npos)
        << run.out;
    ASSERT_TRUE(wait_for(recorded, 60s)) << "the installer did not record its command line";
    // The wait was for cmdline.txt, while the text is read from cmdline.txt.utf16 beside it; the
    // recorder has to have written that one by the time the first exists.
    const std::wstring line = read_utf16(fs::path(recorded.native() + L".utf16"));
    EXPECT_NE(line.find(L"Vantil Studio-2.7.0-installer.exe"), std::wstring::npos) << vantil::os::native_to_utf8(line);
    EXPECT_NE(line.find(L" /P /UPDATE /R /NCRC /ARGS \"two words\" \"naïve 日本 ✓\""), std::wstring::npos)
        << vantil::os::native_to_utf8(line);
    // The installer owns its file now: it stays.
    const auto dirs = temp.update_directories();
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_TRUE(fs::exists(*dirs.begin() / L"Vantil Studio-2.7.0-installer.exe"));
}

TEST(PrepareToolLaunch, RefusedStartIsReportedAndRemovesTheInstaller) {
    vantil::test::ScopedTempRoot temp;
    const fs::path package = temp.root() / "mz.bin";
    {
        // Just the two-byte mark of a Windows executable: enough for prepare to take it as an
        // installer, but nothing Windows can start. So the failure comes from the launch, and the
        // code is 1, not the 2 of a usage error.
        std::FILE* f = _wfopen(package.c_str(), L"wb");
        ASSERT_NE(f, nullptr);
        std::fputs("MZ", f);
        std::fclose(f);
    }
    const auto run = vantil::test::run_native(
        vantil::test::tool(),
        {L"prepare", package.wstring(), L"--name", L"Vantil Studio", L"--version", L"2.7.0", L"--launch", L"--json"});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("\"kind\":\"Io\""), std::string::npos) << run.out;
    // The directory itself may stay or go; the test for none comes first, so that begin() is not
    // dereferenced on an empty result.
    EXPECT_TRUE(temp.update_directories().empty() || fs::is_empty(*temp.update_directories().begin()))
        << "the 2-byte installer is deleted";
}

}  // namespace
