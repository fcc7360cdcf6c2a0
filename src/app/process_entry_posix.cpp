#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "app/process_entry.hpp"
#include "os/thread_name.hpp"

namespace vantil::app {

namespace {

void report_overflow(int signal, siginfo_t*, void*) {
    char name[32] = "<unnamed>";
    pthread_getname_np(pthread_self(), name, sizeof name);
    // Only async-signal-safe calls here.
    const char* parts[] = {"\nthread '", name, "' has overflowed its stack\n"};
    for (const char* part : parts) {
        if (write(STDERR_FILENO, part, std::strlen(part)) < 0) break;
    }
    // Fall back to the default action so the crash is still a crash.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

void prepare_main_thread() {
    os::set_current_thread_name("main");
    // Kept for the whole process: the alternate stack must outlive every signal it may take.
    static void* reserve = nullptr;
    stack_t alt{};
    alt.ss_size = kOverflowReserve + SIGSTKSZ;
    reserve = std::malloc(alt.ss_size);
    alt.ss_sp = reserve;
    if (alt.ss_sp && sigaltstack(&alt, nullptr) == 0) {
        struct sigaction action {};
        action.sa_sigaction = &report_overflow;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, nullptr);
        sigaction(SIGBUS, &action, nullptr);
    }
}

void prepare_error_stream() {
    // Standard error is whatever the parent gave us.
}

}  // namespace vantil::app
