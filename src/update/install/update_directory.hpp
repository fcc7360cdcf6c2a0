#pragma once
// A new, uniquely named directory directly under the user's temporary directory.

#include <filesystem>
#include <string_view>

#include "update/update_error.hpp"

namespace vantil::update {

inline constexpr std::size_t kUpdateDirectoryAttempts = 65536;

// NAME-VERSION-updater-XXXXXX with six random characters of A-Z, a-z, 0-9; a taken name
// leads to a new draw, any other failure is returned.
Result<std::filesystem::path> create_update_directory(std::string_view app_name, std::string_view version);

// The same inside `parent`, for callers that already know the parent.
Result<std::filesystem::path> create_update_directory_in(const std::filesystem::path& parent, std::string_view app_name,
                                                         std::string_view version);

}  // namespace vantil::update
