// A write that fails part way, on Windows (Wine): the partial installer and the update
// directory go. ctest runs this program a second time with a file-size limit on the process
// (tests.cmake); the case runs only in that run, which sets VANTIL_TEST_FILE_SIZE_LIMIT.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <regex>
#include <vector>

#include "support/scoped_temp_root.hpp"
#include "update/install/package_preparation.hpp"

namespace {

using namespace vantil::update;

// Writes the bytes as the preparation does, in WriteFile calls until one fails, and returns how
// many reached the file before that; none when every write succeeded.
std::optional<std::uint64_t> bytes_before_the_failing_write(const std::filesystem::path& path,
                                                             const std::vector<unsigned char>& bytes) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    std::optional<std::uint64_t> landed;
    for (std::size_t at = 0; at < bytes.size();) {
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written, nullptr)) {
            LARGE_INTEGER size{};
            ::GetFileSizeEx(file, &size);
            landed = static_cast<std::uint64_t>(size.QuadPart);
            break;
        }
        at += written;
    }
    ::CloseHandle(file);
    ::DeleteFileW(path.c_str());
    return landed;
}

TEST(PreparePackageWindows, FailedWriteRemovesTheFileAndTheDirectory) {
    const char* limit = std::getenv("VANTIL_TEST_FILE_SIZE_LIMIT");
    if (limit == nullptr) GTEST_SKIP() << "runs only under the file-size limit (ctest's *.file_size_limit test)";
    vantil::test::ScopedTempRoot temp;
    // Far past the limit, so that the write fails whatever the buffering.
    std::vector<unsigned char> package(std::strtoul(limit, nullptr, 10) * 8, 0x90);
    package[0] = 0x4D;
    package[1] = 0x5A;
    // The limit lets the file be made and its first bytes land, then refuses the rest: the
    // preparation below fails part way through its write, not when it opens the file.
    const auto landed = bytes_before_the_failing_write(temp.temp() / "probe.bin", package);
    ASSERT_TRUE(landed.has_value()) << "every write succeeded: no file-size limit in force";
    EXPECT_EQ(*landed, std::strtoull(limit, nullptr, 10));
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
