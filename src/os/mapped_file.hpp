#pragma once
// A whole file mapped read-only into memory. The maker's tool reads packages this way: the
// bytes are all in memory at once, as the program holds a download, without first copying them
// into freshly zeroed pages.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>
#include <thread>

namespace vantil::os {

class MappedFile {
  public:
    static std::expected<MappedFile, std::error_code> open(const std::filesystem::path& path);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    [[nodiscard]] std::span<const unsigned char> bytes() const { return {data_, size_}; }

  private:
    MappedFile(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    void release() noexcept;

    const unsigned char* data_ = nullptr;  // null for an empty file
    std::size_t size_ = 0;
    // Where the system allows it, a second thread maps the pages in while the first reads them,
    // so the reader does not stop at every page. Joined before the view goes away.
    std::thread populate_;
};

}  // namespace vantil::os
