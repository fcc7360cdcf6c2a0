#pragma once
// What runs before and after the program's own main function.

#include <functional>
#include <stdexcept>
#include <string>

namespace vantil::app {

// An unrecoverable start-up error: the entry writes its text on standard error and ends the
// process with exit code 101.
class StartupFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr int failure_exit_code = 101;

// Names the main thread "main", keeps a reserve stack for reporting a stack overflow, runs
// `main_function` and returns the process exit code: 0 when it returned, 101 when an
// exception escaped it. Standard output is flushed either way.
int run_process(const std::function<void()>& main_function);

}  // namespace vantil::app
