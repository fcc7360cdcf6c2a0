#include "os/reserved_memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace vantil::os {
namespace {

// Huge pages make filling a large buffer far cheaper where the system has them at hand: one fault
// per 2 MiB instead of per 4 KiB. Where they cost more, populate() backs ranges with small ones.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::error_code last_error() {
    return {errno, std::system_category()};
}

std::size_t round_up(std::size_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

// What backing memory costs is the CPU time of the thread that backs it: it waits for no one,
// and time it spends preempted by the download's other threads is not part of it.
std::chrono::nanoseconds thread_cpu_time() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

std::expected<ReservedMemory, std::error_code> ReservedMemory::reserve(std::size_t capacity) {
    capacity = round_up(capacity == 0 ? 1 : capacity, kHugePage);
    // Over-reserve by one huge page and trim both ends so that the start is huge-page aligned.
    const std::size_t span = capacity + kHugePage;
    void* raw = ::mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return std::unexpected(last_error());
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = round_up(start, kHugePage);
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const std::uintptr_t tail = start + span - (aligned + capacity); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + capacity), tail);
    auto* data = reinterpret_cast<unsigned char*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(data, capacity, MADV_HUGEPAGE);
#endif
    return ReservedMemory(data, capacity);
}

std::expected<void, std::error_code> ReservedMemory::commit_range(std::size_t end) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t target = std::min(round_up(end, page), capacity_);
    if (::mprotect(data_ + committed_, target - committed_, PROT_READ | PROT_WRITE) != 0)
        return std::unexpected(last_error());
    committed_ = target;
    return {};
}

void ReservedMemory::populate(std::size_t begin, std::size_t end) noexcept {
    end = std::min(end, committed_);
    if (begin >= end) return;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t first = round_up(begin, page);
    if (first >= end) return;  // within a page that holds written bytes, so is backed already
    const std::size_t last = round_up(end, page);
    const PageSizeChoice::Size size = page_sizes_.next();
#ifdef MADV_NOHUGEPAGE
    // The reservation asks for huge pages; a range to be backed with small ones says otherwise.
    if (size == PageSizeChoice::Size::Small) ::madvise(data_ + first, last - first, MADV_NOHUGEPAGE);
#endif
    const auto started = thread_cpu_time();
    back(first, last);
    page_sizes_.measured(size, last - first, thread_cpu_time() - started);
}

void ReservedMemory::back(std::size_t first, std::size_t last) noexcept {
#ifdef MADV_POPULATE_WRITE
    // One call backs the whole range without a fault per page. Kernels before 5.14 refuse the
    // advice.
    if (populate_advice_) {
        if (::madvise(data_ + first, last - first, MADV_POPULATE_WRITE) == 0 || errno != EINVAL) return;
        populate_advice_ = false;
    }
#endif
    touch(first, last);
}

void ReservedMemory::release() noexcept {
    if (data_ != nullptr) ::munmap(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
    committed_ = 0;
}

}  // namespace vantil::os
