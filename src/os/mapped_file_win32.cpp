#include "os/mapped_file.hpp"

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
    Handle file{::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.h, &size)) return std::unexpected(last_error());
    if (size.QuadPart == 0) return MappedFile(nullptr, 0);
    // The view stays valid after both handles are closed.
    Handle mapping{::CreateFileMappingW(file.h, nullptr, PAGE_READONLY, 0, 0, nullptr)};
    if (mapping.h == nullptr) return std::unexpected(last_error());
    void* data = ::MapViewOfFile(mapping.h, FILE_MAP_READ, 0, 0, 0);
    if (data == nullptr) return std::unexpected(last_error());
    return MappedFile(static_cast<const unsigned char*>(data), static_cast<std::size_t>(size.QuadPart));
}

void MappedFile::release() noexcept {
    if (data_ != nullptr) ::UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace vantil::os
