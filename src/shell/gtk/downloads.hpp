#pragma once
// Downloads: into the user's download folder, under a name that is free (the page's name, or
// "name (1).ext" and so on), never over a file that is there, and told in the window's bar.

#include <webkit2/webkit2.h>

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

void watch_downloads(WebKitWebContext* context, WindowHost& host);

}  // namespace vantil::shell::gtk
