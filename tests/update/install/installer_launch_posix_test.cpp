/*
 * Runs an install on Linux up to the point where it is refused: the package is prepared on disk
 * first, then the start fails as Unsupported and the written installer is deleted again.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/scoped_temp_root.hpp"
#include "update/install/installer_launcher.hpp"

namespace {

using namespace vantil::update;

TEST(InstallerLaunch, LinuxPreparesThenRefusesAndDeletesTheInstaller) {
    vantil::test::ScopedTempRoot temp;
    int before_exit_calls = 0;
    const LaunchSettings launch{
        .app_name = "Vantil Studio",
        .start_args = {"/opt/vantil/vantil"},
        .before_exit = [&] { ++before_exit_calls; },
    };
    // The bytes of "MZ" are enough to pass as an executable, so the refusal comes after
    // preparation.
    const std::vector<unsigned char> mz = {0x4D, 0x5A};

    const auto result = InstallerLauncher::install(launch, "2.7.0", mz);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ErrorKind::Unsupported);
    EXPECT_EQ(result.error().message, "installing updates is not supported on this platform");
    // Nothing was started, so the application's clean-up must not have run.
    EXPECT_EQ(before_exit_calls, 0);
    const auto dirs = temp.update_directories();
    // The one directory proves that preparation ran; its being empty proves the installer went.
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(*dirs.begin()));

    // A preparation error is returned unchanged.
    const std::vector<unsigned char> text = {'h', 'i'};
    // "hi" matches no installer format, so preparation fails first and Unsupported is never
    // reached.
    const auto refused = InstallerLauncher::install(launch, "2.7.0", text);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ErrorKind::InvalidPackageFormat);
}

}  // namespace
