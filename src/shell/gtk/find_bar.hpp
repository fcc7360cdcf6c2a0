#pragma once
// Finding text in the page: Ctrl+F opens a bar above the page with a search entry; the page
// marks every match as the text is typed, Enter goes to the next, Shift+Enter to the previous,
// and Escape (or the bar's close button) closes it and gives the page the keyboard back.

#include <gtk/gtk.h>

#include <string>

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

// A hidden bar for the entry's view, bound to Ctrl+F in its window; pack it above the view.
GtkWidget* make_find_bar(WindowEntry& entry);

// For the tests: the bar's search entry, and what it says of the matches ("" while nothing is
// searched).
GtkEntry* find_bar_entry(GtkWidget* bar);
std::string find_bar_status(GtkWidget* bar);

}  // namespace vantil::shell::gtk
