/*
 * Reserves address space with VirtualAlloc and later commits it page by page from the front. The
 * range below committed_ is readable and writable, the rest is inaccessible, and the start address
 * stays the same throughout.
 */
#include "os/reserved_memory.hpp"

#include <windows.h>

#include <algorithm>

namespace vantil::os {
namespace {

std::error_code last_error() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

std::size_t page_size() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

std::size_t round_up(std::size_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

}  // namespace

std::expected<ReservedMemory, std::error_code> ReservedMemory::reserve(std::size_t capacity) {
    // VirtualAlloc refuses a size of zero, so an empty request still reserves one page.
    capacity = round_up(capacity == 0 ? 1 : capacity, page_size());
    void* data = ::VirtualAlloc(nullptr, capacity, MEM_RESERVE, PAGE_NOACCESS);
    if (data == nullptr) return std::unexpected(last_error());
    return ReservedMemory(static_cast<unsigned char*>(data), capacity);
}

std::expected<void, std::error_code> ReservedMemory::commit_range(std::size_t end) {
    // With 4096-byte pages and 4096 bytes committed, an end of 5000 gives a target of 8192, so one
    // more page is committed.
    const std::size_t target = std::min(round_up(end, page_size()), capacity_);
    if (::VirtualAlloc(data_ + committed_, target - committed_, MEM_COMMIT, PAGE_READWRITE) == nullptr)
        return std::unexpected(last_error());
    // Advanced only after success, so a failed commit leaves the old range valid.
    committed_ = target;
    return {};
}

void ReservedMemory::populate(std::size_t begin, std::size_t end) noexcept {
    // Committed pages get their memory on first access; no call backs a range ahead of that.
    touch(begin, std::min(end, committed_));
}

void ReservedMemory::release() noexcept {
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    if (data_ != nullptr) ::VirtualFree(data_, 0, MEM_RELEASE);
    data_ = nullptr;
    capacity_ = 0;
    committed_ = 0;
}

}  // namespace vantil::os
