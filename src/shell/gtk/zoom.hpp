#pragma once
// Zoom of a main window's page: Ctrl+Plus, Ctrl+Minus, Ctrl+0 and Ctrl+wheel, in the steps
// browsers use, kept in a small file of the data folder so that it holds across restarts (an
// accessibility need). Spell-checking of text fields in the user's languages comes with it.

#include <filesystem>

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

// Applies the kept level to the window's page and binds the keys; `file` keeps the level.
void bind_zoom(WindowEntry& entry, const std::filesystem::path& file);

// Spell-checking in the languages the user's environment names (the system's dictionaries).
void enable_spell_checking(WebKitWebContext* context);

}  // namespace vantil::shell::gtk
