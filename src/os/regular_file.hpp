#pragma once
// Opening files that must be regular files (packages, keys and signatures the maker's tool
// reads). The check is made on the opened file without waiting on it: a FIFO, a terminal, a
// device such as /dev/zero or COM1, or a folder is refused at once with a text that says so,
// instead of being read forever.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace vantil::os {

enum class FileError {
    Folder = 1,  // the path names a folder
    NotRegular,  // a device, pipe, socket or terminal
    DeviceName,  // a name Windows reserves for a device (CON, NUL, COM1, ...)
    InUse,       // another program holds the file without sharing it
};
const std::error_category& file_error_category();
std::error_code make_error_code(FileError error);

// An open regular file, read only.
class RegularFile {
  public:
    static std::expected<RegularFile, std::error_code> open(const std::filesystem::path& path);

    RegularFile(RegularFile&& other) noexcept : handle_(std::exchange(other.handle_, kNone)), size_(other.size_) {}
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    [[nodiscard]] std::uint64_t size() const { return size_; }
    // The descriptor (POSIX) or HANDLE (Windows), still owned by this object.
    [[nodiscard]] std::intptr_t native_handle() const { return handle_; }
    // Reads the whole file from the start.
    std::expected<std::vector<unsigned char>, std::error_code> read_all();

  private:
    static constexpr std::intptr_t kNone = -1;
    RegularFile(std::intptr_t handle, std::uint64_t size) : handle_(handle), size_(size) {}
    void close() noexcept;

    std::intptr_t handle_ = kNone;
    std::uint64_t size_ = 0;
};

}  // namespace vantil::os

template <>
struct std::is_error_code_enum<vantil::os::FileError> : std::true_type {};
