/*
 * Turns Ctrl with plus, minus, 0 or the wheel into zoom changes of a window's view. The handlers
 * step from the level the view shows now, or take the default, and one function gives the result
 * to the host's level store and applies what the store then holds. Binding needs the entry's host,
 * window and view to be set, and the entry must outlive the signals, which carry its bare address.
 */
#include "shell/gtk/zoom_keys.hpp"

#include <gdk/gdkkeysyms.h>

#include <cmath>

#include "shell/zoom_level_store.hpp"

namespace vantil::shell::gtk {

namespace {

void zoom_to(WindowEntry& entry, double level) {
    auto& store = entry.host->zoom_levels();
    store.remember(level);
    // The view gets the store's level, not the argument, so the page agrees with what was
    // remembered.
    webkit_web_view_set_zoom_level(entry.view, store.level());
}

void zoom_in(WindowEntry& entry) {
    zoom_to(entry, zoom_step_in(webkit_web_view_get_zoom_level(entry.view)));
}
void zoom_out(WindowEntry& entry) {
    zoom_to(entry, zoom_step_out(webkit_web_view_get_zoom_level(entry.view)));
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    if (!entry.view) return FALSE;
    const auto mods = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK);
    // Shift is what makes "+" on many layouts, so it may be held.
    if ((mods & ~GDK_SHIFT_MASK) != GDK_CONTROL_MASK) return FALSE;
    switch (event->keyval) {
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add:
            zoom_in(entry);
            return TRUE;
        case GDK_KEY_minus:
        case GDK_KEY_underscore:
        case GDK_KEY_KP_Subtract:
            zoom_out(entry);
            return TRUE;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
        // Keypad 0 arrives as Insert while Num Lock is off.
        case GDK_KEY_KP_Insert:
            zoom_to(entry, kDefaultZoomLevel);
            return TRUE;
        default:
            return FALSE;
    }
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    const auto mods = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK);
    // Unlike with the keys, a held Shift is not accepted here; the event then goes on to the page.
    if (!entry.view || mods != GDK_CONTROL_MASK) return FALSE;
    double steps = 0;
    if (event->direction == GDK_SCROLL_UP) steps = -1;
    if (event->direction == GDK_SCROLL_DOWN) steps = 1;
    if (event->direction == GDK_SCROLL_SMOOTH) {
        // A touchpad sends many small deltas: one step per notch's worth.
        entry.zoom_scroll += event->delta_y;
        // Truncating toward zero leaves the remainder with its sign: deltas of 0.5, 0.5 and 0.5
        // give 0, 1 and 0 steps, with 0.5 carried over.
        steps = std::trunc(entry.zoom_scroll);
        entry.zoom_scroll -= steps;
    }
    for (; steps < 0; ++steps) zoom_in(entry);
    for (; steps > 0; --steps) zoom_out(entry);
    // Ctrl+wheel never scrolls the page.
    return TRUE;
}

}  // namespace

void bind_zoom_keys(WindowEntry& entry) {
    webkit_web_view_set_zoom_level(entry.view, entry.host->zoom_levels().level());
    // On the window, ahead of the page, which would otherwise get every key first.
    g_signal_connect(entry.window, "key-press-event", G_CALLBACK(on_key), &entry);
    g_signal_connect(entry.view, "scroll-event", G_CALLBACK(on_scroll), &entry);
}

}  // namespace vantil::shell::gtk
