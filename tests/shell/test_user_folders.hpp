#pragma once
// Fresh XDG folders (data, cache, configuration, downloads) for each test process that opens
// windows, so that no test reads or writes the user's own web data, and each one starts with
// none. Set before anything asks GLib for them; removed at the end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "support/scratch_dir.hpp"

namespace vantil::test {

class TestUserFolders : public ::testing::Environment {
  public:
    void SetUp() override {
        scratch_.emplace("user");
        const auto& root = scratch_->path();
        for (const char* sub : {"data", "cache", "config", "Downloads"})
            std::filesystem::create_directories(root / sub);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        std::ofstream(root / "config" / "user-dirs.dirs")
            << "XDG_DOWNLOAD_DIR=\"" << (root / "Downloads").string() << "\"\n";
    }
    void TearDown() override { scratch_.reset(); }

    static std::filesystem::path downloads() {
        return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")).parent_path() / "Downloads";
    }
    static std::filesystem::path data() { return std::getenv("XDG_DATA_HOME"); }

  private:
    std::optional<ScratchDir> scratch_;
};

inline const auto* const test_user_folders_registration = ::testing::AddGlobalTestEnvironment(new TestUserFolders);

}  // namespace vantil::test
