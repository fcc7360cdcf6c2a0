#include "update/signature/sodium_runtime.hpp"

#include <sodium.h>

namespace vantil::update {

bool sodium_ready() {
    // A function-local static is initialised exactly once, also under concurrent first calls.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace vantil::update
