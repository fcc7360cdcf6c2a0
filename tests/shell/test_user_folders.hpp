#pragma once
// Fresh XDG folders (data, cache, configuration, downloads) for each test process that opens
// windows, so that no test reads or writes the user's own web data, and each one starts with
// none. Set before anything asks GLib for them; removed at the end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vantil::test {

class TestUserFolders : public ::testing::Environment {
  public:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        root_ = std::filesystem::temp_directory_path() /
                ("vantil-user-" + std::to_string(getpid()) + "-" + std::to_string(stamp));
        for (const char* sub : {"data", "cache", "config", "Downloads"})
            std::filesystem::create_directories(root_ / sub);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        std::ofstream(root_ / "config" / "user-dirs.dirs")
            << "XDG_DOWNLOAD_DIR=\"" << (root_ / "Downloads").string() << "\"\n";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    static std::filesystem::path downloads() {
        return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")).parent_path() / "Downloads";
    }
    static std::filesystem::path data() { return std::getenv("XDG_DATA_HOME"); }

  private:
    std::filesystem::path root_;
};

inline const auto* const test_user_folders_registration = ::testing::AddGlobalTestEnvironment(new TestUserFolders);

}  // namespace vantil::test
