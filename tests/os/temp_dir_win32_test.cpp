#include "os/temp_dir.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// GetTempPathW reads TMP first; the test sets it for its own process only.
class TmpOverride {
  public:
    explicit TmpOverride(const wchar_t* value) {
        wchar_t buffer[32768];
        const DWORD n = ::GetEnvironmentVariableW(L"TMP", buffer, 32768);
        had_ = n > 0 && n < 32768;
        if (had_) old_.assign(buffer, n);
        ::SetEnvironmentVariableW(L"TMP", value);
    }
    ~TmpOverride() { ::SetEnvironmentVariableW(L"TMP", had_ ? old_.c_str() : nullptr); }

  private:
    bool had_ = false;
    std::wstring old_;
};

TEST(UserTempDir, ReportsTmpAndMakesRelativeAnswersAbsolute) {
    {
        TmpOverride env(L"C:\\vantil-temp-probe");
        const auto dir = vantil::os::user_temp_dir();
        ASSERT_TRUE(dir.has_value());
        EXPECT_EQ(dir->wstring(), L"C:\\vantil-temp-probe\\");
    }
    {
        // The system itself already resolves a relative TMP; whatever it answers must be absolute.
        TmpOverride env(L"relative-temp");
        const auto dir = vantil::os::user_temp_dir();
        ASSERT_TRUE(dir.has_value());
        EXPECT_TRUE(dir->is_absolute()) << dir->string();
        EXPECT_EQ(dir->filename().wstring() + dir->parent_path().filename().wstring(), L"relative-temp")
            << dir->string();
    }
}

}  // namespace
