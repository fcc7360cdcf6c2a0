#pragma once
// The package's reserved memory, made ready for writing ahead of the download by a thread of
// its own. Fresh memory costs the system a fault and a zeroed page per page, and on a virtual
// machine often a fault of the host too; done here, that work runs beside the transfer instead
// of stalling the thread that receives the bytes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "os/reserved_memory.hpp"
#include "update/wake_signal.hpp"

namespace vantil::update {

class PackageMemory {
  public:
    // How far ahead of the writer memory is made ready. Past the announced length nothing is,
    // so a package of known size costs no memory beyond its own bytes.
    static constexpr std::size_t kAhead = std::size_t{32} << 20;

    // Takes the reservation; nothing is committed before the first write or announced length.
    static std::unique_ptr<PackageMemory> start(os::ReservedMemory memory);
    PackageMemory(const PackageMemory&) = delete;
    PackageMemory& operator=(const PackageMemory&) = delete;
    // Stops the thread; the memory is released.
    ~PackageMemory();

    // The length the server announced: memory is made ready no further than it unless the
    // writer asks for more, and never more than kAhead past what was asked for, whatever it says.
    void expect(std::uint64_t total);
    // Blocks until the first `end` bytes may be written. Fails when the system has no memory
    // left, or beyond the reservation.
    std::expected<void, std::error_code> ready_for(std::size_t end);
    // No more writes: ends the thread. What is ready stays usable.
    void stop();

    // How many bytes from the start are ready for writing (committed and backed).
    [[nodiscard]] std::size_t ready() const { return static_cast<std::size_t>(ready_.load() & ~kFailed); }
    [[nodiscard]] unsigned char* data() const { return data_; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }

  private:
    explicit PackageMemory(os::ReservedMemory memory);
    void run();
    // The end the thread makes ready next, for what the writer asked and the announced length.
    [[nodiscard]] std::size_t goal(std::size_t wanted, std::uint64_t total) const;

    static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
    static constexpr std::uint64_t kFailed = std::uint64_t{1} << 63;

    os::ReservedMemory memory_;  // committed and populated by the thread alone
    unsigned char* const data_;
    const std::size_t capacity_;
    std::atomic<std::size_t> wanted_{0};          // the highest end the writer asked for
    std::atomic<std::uint64_t> total_{kUnknown};  // the announced length
    std::atomic<bool> stopping_{false};
    // The thread sleeps on `work_`; the writer wakes it only once `wanted_` reaches `wake_at_`,
    // so that most writes cost no system call.
    std::atomic<std::size_t> wake_at_{1};
    WakeSignal work_;
    // Bytes ready for writing; kFailed once the thread could not commit more (`error_` says why).
    std::atomic<std::uint64_t> ready_{0};
    WakeSignal ready_moved_;
    std::error_code error_;
    std::thread thread_;
};

}  // namespace vantil::update
