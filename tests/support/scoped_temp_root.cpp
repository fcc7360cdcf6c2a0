#include "support/scoped_temp_root.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "os/native_text.hpp"
#include "support/test_paths.hpp"

namespace vantil::test {

void save_temp_environment(void*& state);
void point_temp_environment(const std::filesystem::path& temp);
void restore_temp_environment(void* state);

struct ScopedTempRoot::Saved {
    void* state = nullptr;
};

ScopedTempRoot::ScopedTempRoot() : scratch_("install-temp"), root_(scratch_.path()), saved_(new Saved) {
    temp_ = root_ / "temp";
    sentinel_ = root_ / "sentinel";
    std::filesystem::create_directories(temp_);
    std::filesystem::create_directories(sentinel_);
    std::ofstream(sentinel_ / "keep.txt") << "sentinel";
    save_temp_environment(saved_->state);
    point_temp_environment(temp_);
}

ScopedTempRoot::~ScopedTempRoot() {
    restore_temp_environment(saved_->state);
    delete saved_;
}

std::set<std::filesystem::path> ScopedTempRoot::update_directories() const {
    std::set<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(temp_)) {
        // Not string(): on Windows that throws for names outside the ANSI code page.
        if (os::native_to_utf8(entry.path().filename().native()).find("-updater-") != std::string::npos)
            out.insert(entry.path());
    }
    return out;
}

std::map<std::string, std::string> ScopedTempRoot::snapshot_outside(const std::filesystem::path& except) const {
    std::map<std::string, std::string> out;
    // Also one level above the root: "../../" chains would land there.
    const auto top = root_.parent_path();
    for (auto it = std::filesystem::recursive_directory_iterator(top);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const auto& p = it->path();
        if (!except.empty() && p == except) {
            it.disable_recursion_pending();
            continue;
        }
        // Other tests' folders run at the same time; only this test's root and the level above matter.
        if (p.parent_path() == top && p != root_) {
            it.disable_recursion_pending();
            // Other tests create and remove their folders meanwhile; only files matter here.
            std::error_code ec;
            const auto status = std::filesystem::symlink_status(p, ec);
            if (!ec && (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status))) {
                out[p.string()] = "file";
            }
            continue;
        }
        if (it->is_symlink()) {
            out[p.string()] = "link:" + std::filesystem::read_symlink(p).string();
        } else if (it->is_regular_file()) {
            out[p.string()] = read_text(p);
        } else {
            out[p.string()] = "dir";
        }
    }
    return out;
}

}  // namespace vantil::test
