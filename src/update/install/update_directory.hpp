#pragma once
// A new, uniquely named directory directly under the user's temporary directory.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "update/update_error.hpp"

namespace vantil::update {

inline constexpr std::size_t kUpdateDirectoryAttempts = 65536;

// NAME-VERSION-updater-XXXXXX with six random characters of A-Z, a-z, 0-9; a taken name
// leads to a new draw, any other failure is returned.
Result<std::filesystem::path> create_update_directory(std::string_view app_name, std::string_view version);

// Why `app_name` and `version` cannot make the update directory's and the installer's names
// directly inside the temporary directory, or nullopt when they can: each must be one plain
// name Windows can hold (no separator of either kind, drive, colon, device name, or trailing dot
// or space), and the names they make must stay under 256 UTF-16 units. The program's own values
// always pass; the maker's tool takes them from its command line.
std::optional<std::string> update_directory_name_problem(std::string_view app_name, std::string_view version);

// The same inside `parent`, for callers that already know the parent.
Result<std::filesystem::path> create_update_directory_in(const std::filesystem::path& parent, std::string_view app_name,
                                                         std::string_view version);

}  // namespace vantil::update
