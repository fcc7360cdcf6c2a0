#pragma once
// The find bar: Ctrl+F opens it above the page with the focus in it, typing finds in the page
// (Enter the next match, Shift+Enter the one before), Escape closes it and clears the marks.

#include <gtk/gtk.h>

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

// A hidden bar for `entry`'s page; pack it above the web view. Binds Ctrl+F on the window.
GtkWidget* make_find_bar(WindowEntry& entry);

}  // namespace vantil::shell::gtk
