#include "app/process_entry.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace vantil::app {

namespace {

// The part of a thread's stack kept back so that an overflow can still be reported.
constexpr std::size_t overflow_reserve = 20480;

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

void prepare_main_thread() {
    pthread_setname_np(pthread_self(), "main");
    // Kept for the whole process: the alternate stack must outlive every signal it may take.
    static void* reserve = nullptr;
    stack_t alt{};
    alt.ss_size = overflow_reserve + SIGSTKSZ;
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

}  // namespace

int run_process(const std::function<void()>& main_function) {
    prepare_main_thread();
    int code = 0;
    try {
        main_function();
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        code = failure_exit_code;
    } catch (...) {
        std::cerr << "unrecoverable error of an unknown kind" << std::endl;
        code = failure_exit_code;
    }
    std::cout.flush();
    std::fflush(stdout);
    return code;
}

}  // namespace vantil::app
