#pragma once
// Where the tests find their inputs. The folders are compiled into the test support library;
// under Wine the Unix paths are turned into Z: paths that Windows code can open.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantil::test {

// Converts a Unix path into the form the code under test opens on this platform.
std::filesystem::path native_path(std::string_view unix_path);

// A file or folder below the generated fixtures (made by tests/support/make-fixtures).
std::filesystem::path fixture(std::string_view relative);
// A file or folder below the source tree.
std::filesystem::path source(std::string_view relative);
// A file or folder below the build folder.
std::filesystem::path build(std::string_view relative);
// The public test vectors (tests/vectors).
std::filesystem::path vectors(std::string_view relative);
// The built vantil-update program.
std::filesystem::path tool();

// The same folders as Unix paths, for handing to Linux peers such as a fixture server.
std::string unix_fixture_dir();

std::vector<unsigned char> read_file(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);
// Creates or replaces the file with exactly these bytes.
void write_text(const std::filesystem::path& path, std::string_view text);

}  // namespace vantil::test
