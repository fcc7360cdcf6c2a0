#pragma once
// Whole-file reads and writes for the tool; a failure carries a description with the path.
// Paths are the texts given on the command line (UTF-8; see arguments.hpp).
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "os/mapped_file.hpp"

namespace vantil::tool {

std::expected<std::vector<unsigned char>, std::string> read_whole_file(const std::string& path);
// The whole file in memory at once, mapped rather than copied: how the tool holds a package.
std::expected<os::MappedFile, std::string> map_whole_file(const std::string& path);
std::expected<void, std::string> write_whole_file(const std::string& path, std::span<const unsigned char> bytes);

}  // namespace vantil::tool
