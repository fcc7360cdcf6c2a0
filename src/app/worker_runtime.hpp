#pragma once
// The shared background runtime: a few worker threads that run detached tasks.

#include <functional>

namespace vantil::app {

// Runs `task` on a worker thread of the shared runtime, which is created on first use and lives
// until the process ends. Nobody waits for the task; an exception escaping it ends only it.
void spawn_detached(std::function<void()> task);

}  // namespace vantil::app
