/*
 * Passes the body to a pthread through a heap-allocated std::function, since a start routine takes
 * only one void pointer, and blocks in the join until it has run.
 */
#include "os/thread_with_stack.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace vantil::os {

namespace {

void* trampoline(void* arg) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
    (*body)();
    return nullptr;
}

// The pthread calls return their error number instead of setting errno.
std::string describe(int error) {
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

}  // namespace

std::string run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body) {
    pthread_attr_t attr;
    if (const int rc = pthread_attr_init(&attr); rc != 0) return describe(rc);
    struct AttrOwner {
        pthread_attr_t* attr;
        ~AttrOwner() { pthread_attr_destroy(attr); }
    } owner{&attr};
    if (const int rc = pthread_attr_setstacksize(&attr, stack_bytes); rc != 0) return describe(rc);

    auto* arg = new std::function<void()>(std::move(body));
    pthread_t thread;
    // The new thread takes ownership of arg in trampoline; when creation fails nothing else will
    // free it, so it is deleted here.
    if (const int rc = pthread_create(&thread, &attr, &trampoline, arg); rc != 0) {
        delete arg;
        return describe(rc);
    }
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace vantil::os
