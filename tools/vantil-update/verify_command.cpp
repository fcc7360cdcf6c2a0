#include <cstdio>

#include "commands.hpp"

namespace vantil::tool {

int run_verify(const Args&) {
    std::fputs("vantil-update verify: not built yet\n", stderr);
    return 2;
}

}  // namespace vantil::tool
