#include "update/package_memory.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

namespace vantil::update {
namespace {

// One huge page: the thread commits and backs memory in steps of this, so the writer waits for
// at most one step when it catches up.
constexpr std::size_t kStep = std::size_t{2} << 20;

std::size_t round_up(std::uint64_t value, std::size_t step) {
    return static_cast<std::size_t>((value + step - 1) / step * step);
}

}  // namespace

std::unique_ptr<PackageMemory> PackageMemory::start(os::ReservedMemory memory) {
    std::unique_ptr<PackageMemory> self(new PackageMemory(std::move(memory)));
    // Without a thread of its own the writer makes each step ready itself, as it waits.
    try {
        self->thread_ = std::thread([raw = self.get()] { raw->run(); });
    } catch (const std::system_error&) {
    }
    return self;
}

PackageMemory::PackageMemory(os::ReservedMemory memory)
    : memory_(std::move(memory)), data_(memory_.data()), capacity_(memory_.capacity()) {}

PackageMemory::~PackageMemory() {
    stop();
}

void PackageMemory::expect(std::uint64_t total) {
    total_.store(total);
    work_.notify();
}

void PackageMemory::stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true);
    work_.notify();
    thread_.join();
}

std::size_t PackageMemory::goal(std::size_t wanted, std::uint64_t total) const {
    if (wanted == 0 && total == kUnknown) return 0;  // nothing asked for yet: no memory taken
    const std::size_t limit = total == kUnknown ? capacity_ : std::min<std::uint64_t>(capacity_, total);
    const std::size_t ahead = std::max(wanted, std::min(limit, wanted + std::min(kAhead, capacity_ - wanted)));
    return std::min(round_up(ahead, kStep), capacity_);
}

std::expected<void, std::error_code> PackageMemory::ready_for(std::size_t end) {
    if (end > capacity_) return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    if (!thread_.joinable()) {
        const std::size_t committed = memory_.committed();
        if (end <= committed) return {};
        if (auto done = memory_.commit(goal(end, total_.load())); !done && !memory_.commit(end))
            return std::unexpected(done.error());
        memory_.populate(committed, memory_.committed());
        ready_.store(memory_.committed());
        return {};
    }
    if (end > wanted_.load(std::memory_order_relaxed)) {
        wanted_.store(end);
        if (end >= wake_at_.load()) work_.notify();
    }
    std::uint64_t ready = ready_.load(std::memory_order_acquire);
    if ((ready & ~kFailed) >= end) return {};
    ready_moved_.wait_until([&] {
        ready = ready_.load(std::memory_order_acquire);
        return (ready & ~kFailed) >= end || (ready & kFailed) != 0;
    });
    if ((ready & ~kFailed) < end) return std::unexpected(error_);
    return {};
}

void PackageMemory::run() {
    std::size_t ready = 0;
    for (;;) {
        if (stopping_.load()) return;
        const std::size_t wanted = wanted_.load();
        const std::uint64_t total = total_.load();
        if (const std::size_t target = goal(wanted, total); ready < target) {
            wake_at_.store(std::numeric_limits<std::size_t>::max());  // busy: no need to be woken
            const std::size_t step = std::min(ready + kStep, target);
            if (auto committed = memory_.commit(step); !committed) {
                error_ = committed.error();
                ready_.store(ready | kFailed, std::memory_order_release);
                ready_moved_.notify();
                return;
            }
            memory_.populate(ready, step);
            ready = step;
            ready_.store(ready, std::memory_order_release);
            ready_moved_.notify();
            continue;
        }
        // Asleep until the writer's position moves the goal a step on: past the announced
        // length only a write beyond what is ready does.
        const bool at_limit = ready >= capacity_ || (total != kUnknown && round_up(total, kStep) <= ready);
        const std::size_t wake_at = at_limit ? ready + 1 : ready + kStep > kAhead ? ready + kStep - kAhead : 1;
        wake_at_.store(wake_at);
        work_.wait_until([&] { return stopping_.load() || wanted_.load() >= wake_at || total_.load() != total; });
    }
}

}  // namespace vantil::update
