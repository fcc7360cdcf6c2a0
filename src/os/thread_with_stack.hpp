#pragma once
// Runs a function on a new thread with a chosen stack size and waits for it.

#include <cstddef>
#include <functional>
#include <string>

namespace vantil::os {

// Runs `body` on a thread whose stack is `stack_bytes` long and joins it. Returns the system's
// description of the error when the thread could not be created; empty on success.
std::string run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body);

}  // namespace vantil::os
