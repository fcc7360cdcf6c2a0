#pragma once
// The link rule applied to a web view: top-level navigations, new windows, the context menu.

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

void apply_link_rule(WindowEntry& entry);

}  // namespace vantil::shell::gtk
