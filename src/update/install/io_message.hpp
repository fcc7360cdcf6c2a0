#pragma once
// The texts of Io errors: the system's text, " (os error N)", and where it happened.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "update/update_error.hpp"

namespace vantil::update {

// `path` in double quotes, each backslash and double quote escaped by a backslash.
std::string quoted_path(const std::filesystem::path& path);

// "TEXT at path \"PATH\"".
std::string at_path(std::string_view text, const std::filesystem::path& path);

UpdateError io_error(const std::error_code& error, const std::filesystem::path& path);
UpdateError io_error(const std::error_code& error);

}  // namespace vantil::update
