#pragma once
// Reaching the GTK objects behind an application, for code that must talk to the toolkit
// directly (the shell's own tests).

#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/app_handle.hpp"

namespace vantil::shell::gtk {

// Null when there is no window with that label or the backend is not GTK's.
WebKitWebView* web_view_of(const AppHandle& app, std::string_view label);
GtkWindow* window_of(const AppHandle& app, std::string_view label);
// The secondary windows' views that are shown, oldest first.
std::vector<WebKitWebView*> secondary_views_of(const AppHandle& app);
// The bar above the page of a main window (downloads and other notices).
GtkWidget* notice_bar_of(const AppHandle& app, std::string_view label);
// The find bar of a main window (Ctrl+F).
GtkWidget* find_bar_of(const AppHandle& app, std::string_view label);

}  // namespace vantil::shell::gtk
