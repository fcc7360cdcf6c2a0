/*
 * Starts the body on a Win32 thread through a heap-allocated std::function that the new thread
 * takes over and frees, then waits without a time limit.
 */
#include "os/thread_with_stack.hpp"

#include <windows.h>

#include <memory>
#include <system_error>

namespace vantil::os {

namespace {

DWORD WINAPI trampoline(LPVOID arg) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
    (*body)();
    return 0;
}

}  // namespace

std::string run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body) {
    auto* arg = new std::function<void()>(std::move(body));
    // Reserve (not commit) the whole size, as a main thread's stack is.
    HANDLE thread = CreateThread(nullptr, stack_bytes, &trampoline, arg, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        // Read at once, since a later call, even the delete below, may overwrite the thread's last
        // error.
        const DWORD error = GetLastError();
        delete arg;
        return std::system_category().message(static_cast<int>(error)) + " (os error " + std::to_string(error) + ")";
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return {};
}

}  // namespace vantil::os
