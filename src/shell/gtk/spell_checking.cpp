/*
 * Turns the locale's language list into dictionary names and hands them to the web context,
 * keeping the order of preference.
 */
#include "shell/gtk/spell_checking.hpp"

#include <algorithm>
#include <string_view>

namespace vantil::shell::gtk {

std::vector<std::string> user_spelling_languages() {
    std::vector<std::string> languages;
    for (const char* const* name = g_get_language_names(); name && *name; ++name) {
        std::string_view text(*name);
        // "de_CH.UTF-8@euro" names the dictionary "de_CH".
        text = text.substr(0, text.find_first_of(".@"));
        // Tested after the cut, so "C.UTF-8" is skipped too.
        if (text.empty() || text == "C" || text == "POSIX") continue;
        // Cutting creates duplicates: "de_CH.UTF-8", "de_CH", "de.UTF-8", "de", "C" become
        // "de_CH", "de".
        if (std::ranges::find(languages, text) == languages.end()) languages.emplace_back(text);
    }
    return languages;
}

void enable_spell_checking(WebKitWebContext* context) {
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    auto languages = user_spelling_languages();
    // The C locale names no language: English, as the system's messages are then.
    if (languages.empty()) languages.emplace_back("en_US");
    // These pointers borrow from the strings in languages, which must not change until the call
    // below; the list ends with a null.
    std::vector<const char*> names;
    for (const auto& language : languages) names.push_back(language.c_str());
    names.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, names.data());
}

}  // namespace vantil::shell::gtk
