#pragma once
// The download's growable byte array. It grows in place inside reserved address space, so an
// append never copies what came before and a reader on another thread may follow the writer:
// the bytes below the published size are complete and never move. Memory is made ready ahead
// of the appends on a thread of its own (PackageMemory).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "update/package_memory.hpp"
#include "update/wake_signal.hpp"

namespace vantil::update {

class PackageBuffer {
  public:
    // Reserves address space only; memory is committed as bytes arrive, a little ahead of them.
    static std::expected<PackageBuffer, std::string> create();

    PackageBuffer(PackageBuffer&& other) noexcept;
    PackageBuffer& operator=(PackageBuffer&&) = delete;
    PackageBuffer(const PackageBuffer&) = delete;
    PackageBuffer& operator=(const PackageBuffer&) = delete;
    ~PackageBuffer() = default;

    // Writer side. The length the server announced, if any: no memory past it is made ready
    // ahead of the bytes. A body of another length is still taken whole.
    void expect(std::uint64_t total);
    // Fails, leaving the buffer as it was, when memory runs out.
    std::expected<void, std::string> append(std::span<const unsigned char> bytes);
    // No more appends: wakes a reader waiting for more.
    void close();

    [[nodiscard]] std::span<const unsigned char> bytes() const {
        return memory_ ? std::span<const unsigned char>(memory_->data(), size()) : std::span<const unsigned char>();
    }
    [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(state_.load() & ~kClosed); }

    // Reader side: blocks until more than `seen` bytes are published or the buffer is closed.
    struct Published {
        std::size_t size;
        bool closed;
    };
    Published wait_beyond(std::size_t seen) const;

  private:
    explicit PackageBuffer(std::unique_ptr<PackageMemory> memory) : memory_(std::move(memory)) {}

    // The published size and the closed mark share one word, so a reader can sleep on it
    // without missing the close.
    static constexpr std::uint64_t kClosed = std::uint64_t{1} << 63;
    std::unique_ptr<PackageMemory> memory_;  // stays in place while its thread runs
    std::atomic<std::uint64_t> state_{0};
    mutable WakeSignal state_moved_;
};

}  // namespace vantil::update
