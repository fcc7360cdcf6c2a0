#pragma once
// Where the download's threads sleep until what they watch moves on. What they watch lives in
// atomics; this pairs a condition variable with the lock its sleepers check under. std::atomic's
// own wait is not used: the MinGW runtime of the Windows build wakes its sleepers without taking
// the lock they check under, so a wake-up that comes just before a sleeper blocks is lost and
// the thread sleeps for good.

#include <condition_variable>
#include <mutex>

namespace vantil::update {

class WakeSignal {
  public:
    // Call after changing what a sleeper's condition reads.
    void notify() {
        { const std::lock_guard lock(mutex_); }
        condition_.notify_all();
    }

    // Sleeps until `done()` holds; `done` reads the atomics the other side changes.
    template <class Done>
    void wait_until(Done done) {
        std::unique_lock lock(mutex_);
        condition_.wait(lock, done);
    }

  private:
    std::mutex mutex_;
    std::condition_variable condition_;
};

}  // namespace vantil::update
