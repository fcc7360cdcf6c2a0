#pragma once
// Whole-file reads and writes for the tool; a failure carries a description with the path.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "os/mapped_file.hpp"

namespace vantil::tool {

std::expected<std::vector<unsigned char>, std::string> read_whole_file(const std::filesystem::path& path);
// The whole file in memory at once, mapped rather than copied: how the tool holds a package.
std::expected<os::MappedFile, std::string> map_whole_file(const std::filesystem::path& path);
std::expected<void, std::string> write_whole_file(const std::filesystem::path& path, std::span<const unsigned char> bytes);

}  // namespace vantil::tool
