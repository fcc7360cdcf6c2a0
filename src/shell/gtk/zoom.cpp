/*
 * Moves a web view's zoom along a fixed ladder of steps on Ctrl with a key or the wheel. Binding
 * reads the starting level from a file, applies it and connects two handlers; both end in one
 * setter, which updates the view and rewrites the file. The file's path travels with the view as
 * object data, so the handlers need only the window entry. Apart from that, the spell-checking
 * languages are taken from the locale.
 */
#include "shell/gtk/zoom.hpp"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace vantil::shell::gtk {

namespace {

// Must stay in ascending order: stepping takes the first entry past the current level, and the two
// ends bound what is read from the file.
constexpr std::array kSteps = {0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
constexpr const char* kFileKey = "vantil-zoom-file";

// A missing file, or text that is no finite number, gives 1.0; a number beyond the steps is pulled
// to the nearer end, so 7 becomes 3.0.
double read_level(const std::filesystem::path& file) {
    std::ifstream in(file);
    double level = 1.0;
    if (!(in >> level) || !std::isfinite(level)) return 1.0;
    return std::clamp(level, kSteps.front(), kSteps.back());
}

void keep_level(const std::filesystem::path& file, double level) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    auto temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << level << '\n';
        if (!out.flush()) {
            std::filesystem::remove(temporary, ec);
            return;
        }
    }
    // The stream is closed by now, so a complete file replaces the old one; a failed write has
    // returned earlier and left the old level alone.
    std::filesystem::rename(temporary, file, ec);
}

void set_level(WindowEntry& entry, double level) {
    webkit_web_view_set_zoom_level(entry.view, level);
    if (const auto* file = static_cast<const std::filesystem::path*>(g_object_get_data(G_OBJECT(entry.view), kFileKey)))
        keep_level(*file, level);
}

// The next step up or down from the current level.
void step(WindowEntry& entry, int direction) {
    const double now = webkit_web_view_get_zoom_level(entry.view);
    double next = now;
    if (direction > 0) {
        // The margin keeps a level that comes back slightly off from matching its own step: up
        // from 1.0999999 is 1.25, not 1.1. At the top it stays 3.0.
        const auto it = std::ranges::find_if(kSteps, [&](double s) { return s > now + 1e-6; });
        next = it == kSteps.end() ? kSteps.back() : *it;
    } else {
        const auto it = std::ranges::find_if(kSteps.rbegin(), kSteps.rend(), [&](double s) { return s < now - 1e-6; });
        next = it == kSteps.rend() ? kSteps.front() : *it;
    }
    set_level(entry, next);
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    if (!entry.view) return FALSE;
    // Shift is left out of the mask, so Ctrl+Shift+= still zooms, while Ctrl with Alt or Super is
    // passed on.
    const auto mods = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
    if (mods != GDK_CONTROL_MASK) return FALSE;
    switch (event->keyval) {
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add:
            step(entry, 1);
            return TRUE;
        case GDK_KEY_minus:
        case GDK_KEY_underscore:
        case GDK_KEY_KP_Subtract:
            step(entry, -1);
            return TRUE;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
            set_level(entry, 1.0);
            return TRUE;
        default:
            return FALSE;
    }
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
    double dy = 0;
    if (event->direction == GDK_SCROLL_UP) dy = -1;
    if (event->direction == GDK_SCROLL_DOWN) dy = 1;
    if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
    if (dy == 0) return FALSE;
    step(entry, dy < 0 ? 1 : -1);
    return TRUE;
}

}  // namespace

void bind_zoom(WindowEntry& entry, const std::filesystem::path& file) {
    // The view owns this copy of the path and frees it when it is destroyed or the key is set
    // again.
    g_object_set_data_full(G_OBJECT(entry.view), kFileKey, new std::filesystem::path(file),
                           [](gpointer p) { delete static_cast<std::filesystem::path*>(p); });
    webkit_web_view_set_zoom_level(entry.view, read_level(file));
    g_signal_connect(entry.window, "key-press-event", G_CALLBACK(on_key), &entry);
    // Before the page scrolls.
    g_signal_connect(entry.view, "scroll-event", G_CALLBACK(on_scroll), &entry);
}

void enable_spell_checking(WebKitWebContext* context) {
    std::vector<const char*> languages;
    for (const char* const* name = g_get_language_names(); name && *name; ++name) {
        const std::string_view text(*name);
        // Plain "ll" or "ll_CC" names: the dictionaries are named so.
        if (text == "C" || text == "POSIX" || text.find_first_of(".@") != std::string_view::npos) continue;
        // For de_DE.UTF-8 GLib lists de_DE.UTF-8, de_DE, de and C, of which de_DE and de are kept.
        languages.push_back(*name);
    }
    if (languages.empty()) languages.push_back("en_US");
    languages.push_back(nullptr);
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    webkit_web_context_set_spell_checking_languages(context, languages.data());
}

}  // namespace vantil::shell::gtk
