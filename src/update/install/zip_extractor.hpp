#pragma once
// Extracts a ZIP archive held in memory into a directory, entry by entry, refusing every name,
// link and data defect that could write outside the directory or write corrupted files.

#include <cstdint>
#include <filesystem>
#include <span>

#include "update/update_error.hpp"

namespace vantil::update {

// What one extraction may write in all: far above any installer (an NSIS installer cannot pass
// 2 GiB), far below what a few kilobytes of compressed zeros could otherwise fill a disk with.
inline constexpr std::uint64_t kMaxExtractedBytes = std::uint64_t{4} << 30;

struct ExtractionLimits {
    std::uint64_t max_total_bytes = kMaxExtractedBytes;
};

// Archive errors carry "invalid Zip archive: ", "unsupported Zip archive: " or "i/o error: "
// and the reason. Entries extracted before a failure stay; an archive whose declared sizes
// pass the limit is refused before anything is written.
Result<void> extract_zip(std::span<const unsigned char> archive, const std::filesystem::path& destination,
                         const ExtractionLimits& limits = {});

}  // namespace vantil::update
