#pragma once
// Permission requests of web content: notifications, camera, microphone and location from a
// page of the hosted origin in a main window are asked once with a native prompt that names the
// origin, and the answer is remembered in the per-user data folder; everything else is denied.
// Nothing is ever granted without the user's answer.

#include <webkit2/webkit2.h>

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

void ask_for_permissions(WindowEntry& entry);

// Tells the web context the remembered notification answers, so pages see them at once.
void remembered_notification_answers(WebKitWebContext* context, WindowHost& host);

}  // namespace vantil::shell::gtk
