#pragma once
// Where the user's last press went: to a window's own document or to a frame of another site
// inside it. The web view does not say which frame asks for a new window, and a frame of
// another site must not hand a window to the browser even on the user's click. A script of the
// studio's own world in every frame, which the page cannot reach, tells at each press of a key,
// a button or a finger, before the page's own handlers see it.

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

// Adds the script and its handler to the window's content, in `world`; the answer is kept in
// `entry.input_in_foreign_frame`.
void watch_frame_input(WindowEntry& entry, const std::string& world);

}  // namespace vantil::shell::gtk
