// A leftover update folder whose installer still runs: Windows keeps a running program's file
// from deletion, so the folder must stay whole, not lose its other files first.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "os/native_text.hpp"
#include "support/file_age.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_paths.hpp"
#include "update/install/leftover_cleanup.hpp"

namespace {

namespace fs = std::filesystem;

// The payload could be deleted while the program runs, but the installer could not. Its survival
// therefore shows that use is found out before anything is removed.
TEST(LeftoverCleanupWindows, AFolderWhoseProgramRunsIsKeptWhole) {
    const vantil::test::ScratchDir temp("leftover-running");
    const fs::path dir = temp.path() / L"Vantil Studio-2.7.0-updater-RUNNIN";
    const fs::path installer = dir / L"Vantil Studio-2.7.0-installer.exe";
    fs::create_directories(dir / L"data");
    fs::copy_file(vantil::test::native_path(VANTIL_LEFTOVER_SLEEPER), installer);
    std::ofstream(dir / L"data" / L"payload.txt") << "payload";

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The path holds spaces and needs the quotes. CreateProcessW may write to this buffer, so it
    // has to be a modifiable string.
    std::wstring command = L"\"" + installer.wstring() + L"\"";
    // The working directory is the parent on purpose: Windows also holds a process's current
    // directory, and only the running file should keep the folder here.
    ASSERT_TRUE(::CreateProcessW(installer.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                 temp.path().c_str(), &startup, &process));
    ::Sleep(500);  // well into its wait
    ASSERT_TRUE(vantil::test::set_age(dir, std::chrono::hours(1)));

    EXPECT_EQ(vantil::update::remove_leftover_update_directories_in(temp.path(), "Vantil Studio"), 0);
    EXPECT_TRUE(fs::exists(installer));
    EXPECT_TRUE(fs::exists(dir / L"data" / L"payload.txt")) << "nothing of a folder in use goes";

    ::TerminateProcess(process.hProcess, 0);
    ::WaitForSingleObject(process.hProcess, 30000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // TerminateProcess returns before the process is gone, so the wait above is needed before the
    // same call can remove the folder and return 1.
    EXPECT_EQ(vantil::update::remove_leftover_update_directories_in(temp.path(), "Vantil Studio"), 1);
    EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
