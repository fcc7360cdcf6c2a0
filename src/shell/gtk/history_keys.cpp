/*
 * Two signal handlers turn key and mouse presses into reload or history calls on the entry's web
 * view. They return TRUE for a press they used, which ends its handling there, and FALSE to let it
 * travel on.
 */
#include "shell/gtk/history_keys.hpp"

#include <gdk/gdkkeysyms.h>

namespace vantil::shell::gtk {

namespace {

constexpr unsigned kMouseBack = 8;
constexpr unsigned kMouseForward = 9;

void reload(WebKitWebView* view, bool bypass_cache) {
    if (bypass_cache) {
        webkit_web_view_reload_bypass_cache(view);
    } else {
        webkit_web_view_reload(view);
    }
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* view = static_cast<WindowEntry*>(data)->view;
    if (!view) return FALSE;
    // Caps Lock and Num Lock are masked out, so the exact comparisons below still match while a
    // lock is on.
    const auto mods = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK);
    // With Shift held, R arrives as an uppercase keyval; lowered, Ctrl+Shift+R matches GDK_KEY_r
    // and bypasses the cache.
    const auto key = gdk_keyval_to_lower(event->keyval);
    if (key == GDK_KEY_F5 && (mods & ~GDK_SHIFT_MASK) == 0) {
        reload(view, mods & GDK_SHIFT_MASK);
        return TRUE;
    }
    if (key == GDK_KEY_r && (mods & ~GDK_SHIFT_MASK) == GDK_CONTROL_MASK) {
        reload(view, mods & GDK_SHIFT_MASK);
        return TRUE;
    }
    if (mods == GDK_MOD1_MASK && (key == GDK_KEY_Left || key == GDK_KEY_KP_Left)) {
        webkit_web_view_go_back(view);
        return TRUE;
    }
    if (mods == GDK_MOD1_MASK && (key == GDK_KEY_Right || key == GDK_KEY_KP_Right)) {
        webkit_web_view_go_forward(view);
        return TRUE;
    }
    return FALSE;
}

gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* view = static_cast<WindowEntry*>(data)->view;
    // A double click also sends GDK_2BUTTON_PRESS after its two plain presses; counting it would
    // move three steps.
    if (!view || event->type != GDK_BUTTON_PRESS) return FALSE;
    if (event->button == kMouseBack) {
        webkit_web_view_go_back(view);
        return TRUE;
    }
    if (event->button == kMouseForward) {
        webkit_web_view_go_forward(view);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// The handlers keep the entry's address, so it must neither move nor die while they are connected.
void bind_history_keys(WindowEntry& entry) {
    // On the window, ahead of the page, which would otherwise get every key first.
    g_signal_connect(entry.window, "key-press-event", G_CALLBACK(on_key), &entry);
    g_signal_connect(entry.view, "button-press-event", G_CALLBACK(on_button), &entry);
}

}  // namespace vantil::shell::gtk
