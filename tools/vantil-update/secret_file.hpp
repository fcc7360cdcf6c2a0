#pragma once
// Writes a file that only its owner may read, created afresh: a secret key never exists on disk
// with wider permissions, not even for a moment.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantil::tool {

// Fails when the file exists unless `replace` is set.
std::expected<void, std::string> write_secret_file(const std::filesystem::path& path, std::string_view text,
                                                   bool replace);

}  // namespace vantil::tool
