/*
 * Builds the paths of the test inputs from folders set at compile time, and reads and writes whole
 * files. The folders are Unix paths, so the path functions join them as text first and leave the
 * platform's form to native_path.
 */
#include "support/test_paths.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantil::test {
namespace {

std::filesystem::path below(std::string_view root, std::string_view relative) {
    // Joined with "/" before the conversion, which then treats root and relative part alike.
    return native_path(std::string(root) + "/" + std::string(relative));
}

}  // namespace

std::filesystem::path fixture(std::string_view relative) {
    return below(VANTIL_TEST_FIXTURES_DIR, relative);
}
std::filesystem::path source(std::string_view relative) {
    return below(VANTIL_TEST_SOURCE_DIR, relative);
}
std::filesystem::path build(std::string_view relative) {
    return below(VANTIL_TEST_BINARY_DIR, relative);
}
std::filesystem::path vectors(std::string_view relative) {
    return source("tests/vectors/" + std::string(relative));
}
std::filesystem::path tool() {
    return native_path(VANTIL_TEST_TOOL);
}
std::string unix_fixture_dir() {
    // Skips native_path on purpose: the result keeps its Unix form on Windows too.
    return VANTIL_TEST_FIXTURES_DIR;
}

std::vector<unsigned char> read_file(const std::filesystem::path& path) {
    // Binary mode keeps line ends as they are; text mode on Windows would turn "\r\n" into "\n".
    std::ifstream in(path, std::ios::binary);
    // An empty file is no error and gives an empty vector.
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const std::filesystem::path& path) {
    const auto bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

void write_text(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace vantil::test
