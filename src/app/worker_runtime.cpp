#include "app/worker_runtime.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "os/thread_name.hpp"

namespace vantil::app {

namespace {

class WorkerRuntime {
  public:
    explicit WorkerRuntime(unsigned count) {
        for (unsigned i = 0; i < count; ++i) std::thread([this] { work(); }).detach();
    }

    void push(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
        }
        ready_.notify_one();
    }

  private:
    void work() {
        os::set_current_thread_name("vantil-worker");
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !queue_.empty(); });
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            try {
                task();
            } catch (...) {
                // The task's failure is its own; the runtime and the application go on.
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

WorkerRuntime& shared_runtime() {
    // Never destroyed: its threads may still be inside a network wait when the process ends.
    static auto* runtime = new WorkerRuntime(2);
    return *runtime;
}

}  // namespace

void spawn_detached(std::function<void()> task) {
    shared_runtime().push(std::move(task));
}

}  // namespace vantil::app
