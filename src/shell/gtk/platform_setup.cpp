#include "shell/backend.hpp"

namespace vantil::shell {

void prepare_platform() {
    // GTK settles its scale per window; nothing is process-wide here.
}

}  // namespace vantil::shell
