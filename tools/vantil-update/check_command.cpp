#include <cstdio>

#include "commands.hpp"

namespace vantil::tool {

int run_check(const Args&) {
    std::fputs("vantil-update check: not built yet\n", stderr);
    return 2;
}

}  // namespace vantil::tool
