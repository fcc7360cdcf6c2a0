#include "manifest/default_window_icon.hpp"

namespace vantil::manifest {

std::expected<DefaultWindowIcon, std::string> load_default_window_icon() {
    // The Linux shell takes the same images from its own embedded copies.
    return std::unexpected(std::string("this platform has no icon resources"));
}

}  // namespace vantil::manifest
