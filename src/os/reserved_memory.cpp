#include "os/reserved_memory.hpp"

#include <utility>

namespace vantil::os {

ReservedMemory::ReservedMemory(ReservedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      committed_(std::exchange(other.committed_, 0)),
      populate_advice_(other.populate_advice_),
      page_sizes_(other.page_sizes_) {}

ReservedMemory& ReservedMemory::operator=(ReservedMemory&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        committed_ = std::exchange(other.committed_, 0);
        populate_advice_ = other.populate_advice_;
        page_sizes_ = other.page_sizes_;
    }
    return *this;
}

ReservedMemory::~ReservedMemory() {
    release();
}

std::expected<void, std::error_code> ReservedMemory::commit(std::size_t bytes) {
    // Already usable, so commit_range() always gets an end above committed_ and never an empty
    // range.
    if (bytes <= committed_) return {};
    if (bytes > capacity_) return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    return commit_range(bytes);
}

void ReservedMemory::touch(std::size_t begin, std::size_t end) noexcept {
    // The smallest page any supported system uses. A page that starts before `begin` may hold
    // written bytes and is backed already.
    constexpr std::size_t kPage = 4096;
    // Volatile keeps the compiler from dropping these writes.
    auto* bytes = static_cast<volatile unsigned char*>(data_);
    // Starts at the first page boundary at or after `begin`: 5000 to 13000 writes at 8192 and
    // 12288.
    for (std::size_t at = (begin + kPage - 1) / kPage * kPage; at < end; at += kPage) bytes[at] = 0;
}

}  // namespace vantil::os
