/*
 * Maps a regular file through a read-only mapping object and hands the view to a MappedFile, whose
 * release unmaps it. No populating thread is started here.
 */
#include "os/mapped_file.hpp"
#include "os/regular_file.hpp"

#include <windows.h>

namespace vantil::os {
namespace {

std::error_code last_error() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};

}  // namespace

std::expected<MappedFile, std::error_code> MappedFile::open(const std::filesystem::path& path) {
    auto file = RegularFile::open(path);
    if (!file) return std::unexpected(file.error());
    // CreateFileMappingW fails for an empty file, so that case gets an empty view.
    if (file->size() == 0) return MappedFile(nullptr, 0);
    // The view stays valid after both handles are closed.
    Handle mapping{
        ::CreateFileMappingW(reinterpret_cast<HANDLE>(file->native_handle()), nullptr, PAGE_READONLY, 0, 0, nullptr)};
    // The error code is read while the return value is built, before the destructors of `mapping`
    // and `file` run and could change it.
    if (mapping.h == nullptr) return std::unexpected(last_error());
    // A length of zero maps through to the end of the file.
    void* data = ::MapViewOfFile(mapping.h, FILE_MAP_READ, 0, 0, 0);
    if (data == nullptr) return std::unexpected(last_error());
    return MappedFile(static_cast<const unsigned char*>(data), static_cast<std::size_t>(file->size()));
}

void MappedFile::release() noexcept {
    if (data_ != nullptr) ::UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace vantil::os
