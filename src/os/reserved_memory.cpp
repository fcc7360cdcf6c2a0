#include "os/reserved_memory.hpp"

#include <utility>

namespace vantil::os {

ReservedMemory::ReservedMemory(ReservedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      committed_(std::exchange(other.committed_, 0)) {}

ReservedMemory& ReservedMemory::operator=(ReservedMemory&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        committed_ = std::exchange(other.committed_, 0);
    }
    return *this;
}

ReservedMemory::~ReservedMemory() {
    release();
}

std::expected<void, std::error_code> ReservedMemory::commit(std::size_t bytes) {
    if (bytes <= committed_) return {};
    if (bytes > capacity_) return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    return commit_range(bytes);
}

}  // namespace vantil::os
