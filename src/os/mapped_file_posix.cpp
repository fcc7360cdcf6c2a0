#include "os/mapped_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantil::os {
namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::expected<MappedFile, std::error_code> MappedFile::open(const std::filesystem::path& path) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return std::unexpected(last_error());
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return std::unexpected(last_error());
    if (!S_ISREG(info.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) return MappedFile(nullptr, 0);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (data == MAP_FAILED) return std::unexpected(last_error());
    ::madvise(data, size, MADV_SEQUENTIAL);
    MappedFile mapped(static_cast<const unsigned char*>(data), size);
#ifdef MADV_POPULATE_READ
    // Older kernels refuse the advice; the reader then faults the pages in itself.
    mapped.populate_ = std::thread([data, size] { ::madvise(data, size, MADV_POPULATE_READ); });
#endif
    return mapped;
}

void MappedFile::release() noexcept {
    if (populate_.joinable()) populate_.join();
    if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace vantil::os
