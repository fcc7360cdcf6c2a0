#pragma once
// The product icon images (16 to 256 px PNG), compiled in from packaging/icons.

#include <span>
#include <vector>

namespace vantil::shell::gtk {

std::vector<std::span<const unsigned char>> window_icon_images();

}  // namespace vantil::shell::gtk
