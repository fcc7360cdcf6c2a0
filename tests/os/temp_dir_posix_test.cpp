/*
 * Checks user_temp_dir() against a table of TMPDIR values, changing the process environment for
 * one case at a time.
 */
#include "os/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets TMPDIR for one test and puts the old value back.
class TmpdirOverride {
  public:
    explicit TmpdirOverride(const char* value) {
        // Copied before the change below, since setenv or unsetenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        if (value)
            ::setenv("TMPDIR", value, 1);
        else
            ::unsetenv("TMPDIR");
    }
    ~TmpdirOverride() {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

  private:
    // Empty when TMPDIR was unset, which keeps that apart from a TMPDIR set to "".
    std::optional<std::string> old_;
};

TEST(UserTempDir, FollowsTmpdirElseTmp) {
    const auto cwd = std::filesystem::current_path();
    struct Case {
        const char* tmpdir;
        std::filesystem::path expected;
    } cases[] = {
        {"/var/tmp/x", "/var/tmp/x"},
        {nullptr, "/tmp"},
        {"", "/tmp"},                  // empty counts as unset
        {"rel/dir", cwd / "rel/dir"},  // relative: against the current directory
    };
    for (const auto& c : cases) {
        // Restored at the end of each pass, and also when the ASSERT below returns early.
        TmpdirOverride env(c.tmpdir);
        const auto dir = vantil::os::user_temp_dir();
        ASSERT_TRUE(dir.has_value()) << (c.tmpdir ? c.tmpdir : "(unset)");
        EXPECT_EQ(*dir, c.expected) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

}  // namespace
