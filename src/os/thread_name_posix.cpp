/*
 * Cuts the name to 15 bytes, since Linux refuses longer ones.
 */
#include "os/thread_name.hpp"

#include <pthread.h>

namespace vantil::os {

void set_current_thread_name(const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace vantil::os
