#pragma once
// Zooming the page from the keyboard and the wheel: Ctrl+Plus (and Ctrl+=) in, Ctrl+Minus out,
// Ctrl+0 back to 100 %, Ctrl+wheel in and out. The level is kept across restarts.

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

// Shows the page at the kept level and binds the keys and the wheel.
void bind_zoom_keys(WindowEntry& entry);

}  // namespace vantil::shell::gtk
