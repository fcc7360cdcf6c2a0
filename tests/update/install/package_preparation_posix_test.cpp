/*
 * Makes the write of an installer fail part way and checks that neither the file nor its directory
 * is left. A guard object lowers the process's file-size limit around a single prepare_package
 * call and restores it before the results are checked.
 */
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_temp_root.hpp"
#include "update/install/package_preparation.hpp"

namespace {

using namespace vantil::update;

// Limits the size of files this process may write, so that writing the installer fails part way.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Crossing the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write fails with an error instead.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Only the soft limit changes; the hard limit stays, so the destructor may raise it again
        // without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(PreparePackage, FailedWriteRemovesTheFileAndTheDirectory) {
    vantil::test::ScopedTempRoot temp;
    // 65536 bytes against a limit of 4096, so the file is begun but cannot be finished.
    std::vector<unsigned char> package(64 * 1024, 0x90);
    package[0] = 0x4D;
    package[1] = 0x5A;
    // Declared outside the block so that the result outlives the limit.
    Result<InstallerRecord> record = fail(ErrorKind::Io, "not run");
    {
        FileSizeLimit limit(4096);
        record = prepare_package(package, "Vantil Studio", "2.7.0");
    }
    ASSERT_FALSE(record.has_value());
    EXPECT_EQ(record.error().kind, ErrorKind::Io);
    EXPECT_TRUE(std::regex_match(record.error().message,
                                 std::regex(".+ \\(os error 27\\) at path \".*/Vantil Studio-2\\.7\\.0-updater-"
                                            "[A-Za-z0-9]{6}/Vantil Studio-2\\.7\\.0-installer\\.exe\"")))
        << record.error().message;
    EXPECT_TRUE(temp.update_directories().empty());
}

}  // namespace
