/*
 * Maps a regular file for reading and, where MADV_POPULATE_READ is defined, starts a thread that
 * faults the pages in alongside the reader. Release joins that thread before unmapping, since it
 * works on the same address range.
 */
#include "os/mapped_file.hpp"
#include "os/regular_file.hpp"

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

}  // namespace

std::expected<MappedFile, std::error_code> MappedFile::open(const std::filesystem::path& path) {
    auto file = RegularFile::open(path);
    if (!file) return std::unexpected(file.error());
    const auto size = static_cast<std::size_t>(file->size());
    // mmap refuses a length of zero, so an empty file becomes an empty view.
    if (size == 0) return MappedFile(nullptr, 0);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, static_cast<int>(file->native_handle()), 0);
    if (data == MAP_FAILED) return std::unexpected(last_error());
    ::madvise(data, size, MADV_SEQUENTIAL);
    MappedFile mapped(static_cast<const unsigned char*>(data), size);
#ifdef MADV_POPULATE_READ
    // Older kernels refuse the advice; the reader then faults the pages in itself.
    mapped.populate_ = std::thread([data, size] { ::madvise(data, size, MADV_POPULATE_READ); });
#endif
    // The thread holds the address and size, not `mapped`, so moving the object out does not
    // disturb it.
    return mapped;
}

void MappedFile::release() noexcept {
    if (populate_.joinable()) populate_.join();
    if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace vantil::os
