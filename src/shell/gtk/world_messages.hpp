#pragma once
// Scripts of the studio's own world that tell the window what they see: the page cannot reach
// that world, so it can neither silence such a script nor post to its handler.

#include <webkit2/webkit2.h>

#include <string>

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

// Adds `script` to the window's content, run at the start of each document of `frames` in
// `world`, and the handler `handler` there: each text the script posts to
// webkit.messageHandlers[handler] reaches `received`; anything else it posts is dropped.
void add_world_messages(WindowEntry& entry, const std::string& world, const char* handler, const char* script,
                        WebKitUserContentInjectedFrames frames,
                        void (*received)(WindowEntry& entry, const std::string& text));

}  // namespace vantil::shell::gtk
