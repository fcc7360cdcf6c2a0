#pragma once
// What runs before and after the program's own main function.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantil::app {

// An unrecoverable start-up error: the entry writes its text on standard error and ends the
// process with exit code 101.
class StartupFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kFailureExitCode = 101;

// The part of a thread's stack kept back so that an overflow can still be reported.
inline constexpr std::size_t kOverflowReserve = 20480;

// Names the main thread "main", keeps a reserve stack for reporting a stack overflow, runs
// `main_function` and returns the process exit code: 0 when it returned, 101 when an
// exception escaped it. Standard output is flushed either way.
int run_process(const std::function<void()>& main_function);

// Writes one line on standard error, reaching the starting console when the program is a
// GUI program without a standard error of its own.
void write_startup_error(std::string_view line);

// Per platform: the thread name and overflow reporting; making standard error reachable.
void prepare_main_thread();
void prepare_error_stream();

}  // namespace vantil::app
