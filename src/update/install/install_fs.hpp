#pragma once
// The few file-system operations that preparing an installer needs, with the platform's own
// error codes (errno on POSIX, GetLastError on Windows) so that messages carry the system's text.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "os/native_string.hpp"

namespace vantil::update::fs {

template <class T>
using FsResult = std::expected<T, std::error_code>;

// The system's text for an error followed by " (os error N)".
std::string os_error_text(const std::error_code& error);
[[nodiscard]] bool is_already_exists(const std::error_code& error);
// The error a path walk reports when a component that must be a directory is a file.
std::error_code not_a_directory_error();

// One open file; closed by the destructor unless close() was called.
class File {
  public:
    File() = default;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    FsResult<void> write_all(std::span<const unsigned char> bytes);
    FsResult<void> close();

  private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
};

// Creates a directory; fails with an "already exists" error when the name is taken.
FsResult<void> create_directory(const std::filesystem::path& path);

// A new file (creation fails if the name exists), opened for reading and writing, shared for
// read, write and delete, marked temporary where the system has such a mark.
FsResult<File> create_new_file(const std::filesystem::path& path);

// Opens a file for extraction, never following a link: with `replace` an existing file is
// truncated, without it the file must be new (an "already exists" error otherwise, which on
// Windows also catches names that differ only in case or are another file's short alias).
// `is_link` is set (and no file opened) when a link stands at the path.
FsResult<File> open_for_extraction(const std::filesystem::path& path, bool replace, bool& is_link);

FsResult<void> remove_file(const std::filesystem::path& path);
// Removes a link itself (file or directory link), never what it points to.
FsResult<void> remove_link(const std::filesystem::path& path);

enum class EntryType { Missing, Directory, File, Link, Other };
// What stands at the path, without following a final link.
FsResult<EntryType> entry_type(const std::filesystem::path& path);
// Whether a regular file stands at the path once links are followed (a dangling link, a
// directory or a device is not one).
[[nodiscard]] bool is_regular_file(const std::filesystem::path& path);
// The stored target text of a link, as UTF-8.
FsResult<std::string> read_link(const std::filesystem::path& path);
// Creates a link holding `target` (UTF-8, components separated by "/").
FsResult<void> create_link(const std::string& target, const std::filesystem::path& path, bool to_directory);

// Removes a directory and everything below it; links are removed, never followed.
FsResult<void> remove_tree(const std::filesystem::path& path);

// Names of the entries directly inside a directory, in the order the system lists them.
FsResult<std::vector<os::NativeString>> list_directory(const std::filesystem::path& path);

}  // namespace vantil::update::fs
