/*
 * Opens a path with POSIX calls, lets only a regular file through, and reads it into memory. The
 * kind is checked on the open descriptor, so the path cannot come to mean another file in between.
 */
#include "os/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantil::os {
namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

}  // namespace

std::expected<RegularFile, std::error_code> RegularFile::open(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO with no writer, or a device, must not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::unexpected(last_error());
    // The object owns the descriptor from here, so each early return below closes it. The error
    // code is built before that close can change errno.
    RegularFile file(fd, 0);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::unexpected(last_error());
    if (S_ISDIR(info.st_mode)) return std::unexpected(make_error_code(FileError::Folder));
    if (!S_ISREG(info.st_mode)) return std::unexpected(make_error_code(FileError::NotRegular));
    // Non-blocking mode was needed only for the open; the other status flags are kept.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(last_error());
    file.size_ = static_cast<std::uint64_t>(info.st_size);
    return file;
}

std::expected<std::vector<unsigned char>, std::error_code> RegularFile::read_all() {
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<std::size_t>(size_));
    unsigned char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        // Zero means end of file. size_ only presizes the vector and does not limit the loop.
        if (n == 0) return bytes;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

void RegularFile::close() noexcept {
    if (handle_ != kNone) ::close(static_cast<int>(handle_));
    handle_ = kNone;
}

}  // namespace vantil::os
