#pragma once
// Reload and history from the keyboard and the mouse: F5 and Ctrl+R reload (with Shift, past
// the cache), Alt+Left and the mouse's back button go back, Alt+Right and its forward button
// go forward. The page cannot take these keys away.

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

void bind_history_keys(WindowEntry& entry);

}  // namespace vantil::shell::gtk
