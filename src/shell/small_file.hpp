#pragma once
// The shell's own small files in the per-user data folder (remembered answers, the zoom
// level): read with a size limit, written whole or not at all.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantil::shell {

// The file's bytes; nothing when it is missing or unreadable, and nothing (with a line on
// stderr) when it is larger than `limit`, which is then all that is read of it.
[[nodiscard]] std::optional<std::string> read_small_file(const std::filesystem::path& file, std::size_t limit);

// Writes `text` through a temporary file beside `file` that then replaces it, so that a crash
// never leaves half of it; makes the folder when missing. False when writing failed.
bool write_file_atomically(const std::filesystem::path& file, std::string_view text);

}  // namespace vantil::shell
