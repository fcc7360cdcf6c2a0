// A write that fails part way, on Windows (Wine): the partial installer and the update
// directory go. ctest runs this program a second time with a file-size limit on the process
// (tests.cmake); the case runs only in that run, which sets VANTIL_TEST_FILE_SIZE_LIMIT.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <regex>
#include <vector>

#include "support/scoped_temp_root.hpp"
#include "update/install/package_preparation.hpp"

namespace {

using namespace vantil::update;

TEST(PreparePackageWindows, FailedWriteRemovesTheFileAndTheDirectory) {
    const char* limit = std::getenv("VANTIL_TEST_FILE_SIZE_LIMIT");
    if (limit == nullptr) GTEST_SKIP() << "runs only under the file-size limit (ctest's *.file_size_limit test)";
    vantil::test::ScopedTempRoot temp;
    // Far past the limit, so that the write fails whatever the buffering.
    std::vector<unsigned char> package(std::strtoul(limit, nullptr, 10) * 8, 0x90);
    package[0] = 0x4D;
    package[1] = 0x5A;
    const auto record = prepare_package(package, "Vantil Studio", "2.7.0");
    ASSERT_FALSE(record.has_value());
    EXPECT_EQ(record.error().kind, ErrorKind::Io);
    // The path is quoted with its backslashes escaped.
    EXPECT_TRUE(std::regex_match(record.error().message,
                                 std::regex(R"(.+ \(os error [0-9]+\) at path ".*\\\\Vantil Studio-2\.7\.0-updater-)"
                                            R"([A-Za-z0-9]{6}\\\\Vantil Studio-2\.7\.0-installer\.exe")")))
        << record.error().message;
    std::cout << "failed write reported: " << record.error().message << "\n";
    EXPECT_TRUE(temp.update_directories().empty());
}

}  // namespace
