#pragma once
// Extracts a ZIP archive held in memory into a directory, entry by entry, refusing every name,
// link and data defect that could write outside the directory or write corrupted files.

#include <filesystem>
#include <span>

#include "update/update_error.hpp"

namespace vantil::update {

// Archive errors carry "invalid Zip archive: ", "unsupported Zip archive: " or "i/o error: "
// and the reason. Entries extracted before a failure stay.
Result<void> extract_zip(std::span<const unsigned char> archive, const std::filesystem::path& destination);

}  // namespace vantil::update
