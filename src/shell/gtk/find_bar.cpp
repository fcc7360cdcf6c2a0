#include "shell/gtk/find_bar.hpp"

#include <gdk/gdkkeysyms.h>

namespace vantil::shell::gtk {

namespace {

constexpr guint kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

WebKitFindController* finder(const WindowEntry& entry) {
    return webkit_web_view_get_find_controller(entry.view);
}

void close_bar(WindowEntry& entry) {
    if (!entry.find_bar || !gtk_widget_get_visible(entry.find_bar)) return;
    webkit_find_controller_search_finish(finder(entry));
    gtk_widget_hide(entry.find_bar);
    gtk_widget_grab_focus(GTK_WIDGET(entry.view));
}

void on_changed(GtkSearchEntry* field, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    const char* text = gtk_entry_get_text(GTK_ENTRY(field));
    if (!text || !*text) {
        webkit_find_controller_search_finish(finder(entry));
        return;
    }
    webkit_find_controller_search(finder(entry), text, kFindOptions, G_MAXUINT);
}

gboolean on_field_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    if (event->keyval == GDK_KEY_Escape) {
        close_bar(entry);
        return TRUE;
    }
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
        if (event->state & GDK_SHIFT_MASK) {
            webkit_find_controller_search_previous(finder(entry));
        } else {
            webkit_find_controller_search_next(finder(entry));
        }
        return TRUE;
    }
    return FALSE;
}

gboolean on_window_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    const auto mods = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK);
    if (mods == GDK_CONTROL_MASK && gdk_keyval_to_lower(event->keyval) == GDK_KEY_f) {
        gtk_widget_show(entry.find_bar);
        gtk_widget_grab_focus(entry.find_field);
        return TRUE;
    }
    if (event->keyval == GDK_KEY_Escape && entry.find_bar && gtk_widget_get_visible(entry.find_bar)) {
        close_bar(entry);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

GtkWidget* make_find_bar(WindowEntry& entry) {
    auto* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(bar), 4);
    auto* field = gtk_search_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(field), "Find in page");
    gtk_box_pack_start(GTK_BOX(bar), field, FALSE, FALSE, 0);
    gtk_widget_show(field);
    entry.find_bar = bar;
    entry.find_field = field;
    g_signal_connect(field, "search-changed", G_CALLBACK(on_changed), &entry);
    g_signal_connect(field, "key-press-event", G_CALLBACK(on_field_key), &entry);
    g_signal_connect(entry.window, "key-press-event", G_CALLBACK(on_window_key), &entry);
    gtk_widget_set_no_show_all(bar, TRUE);
    return bar;
}

}  // namespace vantil::shell::gtk
