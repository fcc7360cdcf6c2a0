#pragma once
// Links to a port the web view never opens (ports of mail, file sharing and the like, which a
// page could abuse to speak to other services): the web view drops such a navigation before any
// decision of ours, so the window would do nothing at all. A script of the studio's own world in
// the main frame sees the click first and the bar says why nothing opens.

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

// Adds the script and its handler to a main window's content, in `world`.
void tell_refused_ports(WindowEntry& entry, const std::string& world);

}  // namespace vantil::shell::gtk
