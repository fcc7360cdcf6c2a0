#include <cstdio>

#include "commands.hpp"

namespace vantil::tool {

int run_prepare(const Args&) {
    std::fputs("vantil-update prepare: not built yet\n", stderr);
    return 2;
}

}  // namespace vantil::tool
