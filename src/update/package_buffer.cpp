/*
 * One writer appends into reserved memory and publishes the new size in an atomic word, which a
 * reader on another thread sleeps on. Bytes are copied before the size that covers them is stored,
 * so a reader that sees the size also sees the bytes. Closing sets the top bit of the same word
 * and ends the wait.
 */
#include "update/package_buffer.hpp"

#include <cstring>

#include "update/transfer_limits.hpp"

namespace vantil::update {
namespace {

// Room for the largest package the download accepts; reserving address space takes no memory.
// Systems that limit address space get the largest size they allow.
constexpr std::size_t kLargestReservation = kMaxPackageBytes;
constexpr std::size_t kSmallestReservation = std::size_t{1} << 30;

}  // namespace

std::expected<PackageBuffer, std::string> PackageBuffer::create() {
    std::error_code last;
    // Each refusal halves the request, and the last error is reported once the next size would
    // fall below 1 GiB.
    for (std::size_t capacity = kLargestReservation; capacity >= kSmallestReservation; capacity /= 2) {
        auto memory = os::ReservedMemory::reserve(capacity);
        if (memory) return PackageBuffer(PackageMemory::start(std::move(*memory)));
        last = memory.error();
    }
    return std::unexpected("no address space for the package: " + last.message());
}

// The source is left with size 0 and no memory. The wake signal is not moved, so no thread may be
// waiting on the source.
PackageBuffer::PackageBuffer(PackageBuffer&& other) noexcept
    : memory_(std::move(other.memory_)), state_(other.state_.exchange(0)) {}

void PackageBuffer::expect(std::uint64_t total) {
    memory_->expect(total);
}

std::expected<void, std::string> PackageBuffer::append(std::span<const unsigned char> bytes) {
    const std::size_t size = this->size();
    // Subtracting from the capacity avoids the overflow that adding the two sizes could cause.
    if (bytes.size() > memory_->capacity() - size)
        return std::unexpected(std::string("the package does not fit in memory"));
    const std::size_t end = size + bytes.size();
    if (auto ready = memory_->ready_for(end); !ready)
        return std::unexpected("out of memory for the package: " + ready.error().message());
    if (!bytes.empty()) std::memcpy(memory_->data() + size, bytes.data(), bytes.size());
    // This store replaces the whole word, closed mark included, so an append must not follow
    // close().
    state_.store(end, std::memory_order_release);
    state_moved_.notify();
    return {};
}

void PackageBuffer::close() {
    state_.fetch_or(kClosed, std::memory_order_release);
    state_moved_.notify();
    if (memory_) memory_->stop();
}

// A closed buffer returns at once even with nothing new: seen 100 of 100 bytes gives {100, true}.
PackageBuffer::Published PackageBuffer::wait_beyond(std::size_t seen) const {
    std::uint64_t state = state_.load(std::memory_order_acquire);
    const auto moved = [&] {
        state = state_.load(std::memory_order_acquire);
        return static_cast<std::size_t>(state & ~kClosed) > seen || (state & kClosed) != 0;
    };
    if (!moved()) state_moved_.wait_until(moved);
    return {static_cast<std::size_t>(state & ~kClosed), (state & kClosed) != 0};
}

}  // namespace vantil::update
