#pragma once
// Reaching the GTK objects behind an application, for code that must talk to the toolkit
// directly (the shell's own tests).

#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/app_handle.hpp"

namespace vantil::shell::gtk {

// Null when there is no window with that label or the backend is not GTK's.
WebKitWebView* web_view_of(const AppHandle& app, std::string_view label);
GtkWindow* window_of(const AppHandle& app, std::string_view label);

}  // namespace vantil::shell::gtk
