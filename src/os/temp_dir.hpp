#pragma once
// The user's temporary directory as the operating system reports it, made absolute.

#include <expected>
#include <filesystem>
#include <system_error>

namespace vantil::os {

// Windows: GetTempPath2W where the system has it, else GetTempPathW (both read TMP, TEMP,
// USERPROFILE in that order). POSIX: TMPDIR when set and not empty, else /tmp. A relative
// answer is taken relative to the current directory.
std::expected<std::filesystem::path, std::error_code> user_temp_dir();

// The platforms' shared last step: a relative directory taken against the current directory.
std::expected<std::filesystem::path, std::error_code> absolute_temp_dir(std::filesystem::path dir);

}  // namespace vantil::os
