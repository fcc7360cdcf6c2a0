#pragma once
// Spell-checking in the page's text fields with the system's dictionaries, in the user's
// languages.

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace vantil::shell::gtk {

// The user's languages from the locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), most wanted
// first, as dictionaries are named ("de_CH", "de"); none for the C locale.
[[nodiscard]] std::vector<std::string> user_spelling_languages();

// Turns spell-checking on in the user's languages (English for the C locale); those without a
// dictionary on the system are left out by the web view.
void enable_spell_checking(WebKitWebContext* context);

}  // namespace vantil::shell::gtk
