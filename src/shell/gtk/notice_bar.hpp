#pragma once
// The bar above the page through which the window tells the user what happened outside the
// page (a download and where it went, a link no program could open).

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace vantil::shell::gtk {

// A hidden bar; pack it above the web view.
GtkWidget* make_notice_bar();

// Shows `text` in the bar, with one button when `button` is not empty; `action` runs when the
// button is pressed. Replaces what the bar showed before.
void show_notice(GtkWidget* bar, const std::string& text, const std::string& button = {},
                 std::function<void()> action = {});

// The text the bar shows now (empty when hidden), for the tests.
std::string notice_text(GtkWidget* bar);

}  // namespace vantil::shell::gtk
