/*
 * Builds one window's find bar and ties it to the web view's find controller. Typing, the buttons
 * and the keys end in a search, a step to another match, or the opening or closing of the bar, all
 * of which act on the controller. The controller answers later through its signals, and those
 * handlers only write the status label. The widgets and the view are kept in one heap record
 * attached to the bar widget and deleted with it.
 */
#include "shell/gtk/find_bar.hpp"

#include <gdk/gdkkeysyms.h>

namespace vantil::shell::gtk {

namespace {

// More are found, but the count stops here: the page stays quick on a long text.
constexpr guint kMaxCountedMatches = 1000;
// C++ does not turn a plain 0 into the enum that g_signal_connect_object takes.
constexpr auto kNoFlags = static_cast<GConnectFlags>(0);

// Plain pointers without references of their own: entry and status are children of bar, and the
// record goes when bar does.
struct FindBar {
    WebKitWebView* view = nullptr;
    GtkWidget* bar = nullptr;
    GtkWidget* entry = nullptr;
    GtkWidget* status = nullptr;
};

FindBar* bar_of(GtkWidget* widget) {
    return static_cast<FindBar*>(g_object_get_data(G_OBJECT(widget), "vantil-find"));
}

WebKitFindController* controller(const FindBar& find) {
    return webkit_web_view_get_find_controller(find.view);
}

// An empty entry ends the search and blanks the label. Otherwise the label keeps its old text
// until on_found or on_not_found is called.
void search(FindBar& find) {
    const char* text = gtk_entry_get_text(GTK_ENTRY(find.entry));
    if (!text || !*text) {
        webkit_find_controller_search_finish(controller(find));
        gtk_label_set_text(GTK_LABEL(find.status), "");
        return;
    }
    // One more than the limit is asked for, so that on_found can tell a full 1000, shown as "1000
    // matches", from 1001, shown as "More than 1000 matches".
    webkit_find_controller_search(controller(find), text,
                                  WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND,
                                  kMaxCountedMatches + 1);
}

// The controller's own text tells whether the entry has changed since the last search: with "cat"
// searched and "cats" typed, Enter searches for "cats" instead of going to the next "cat".
void step(FindBar& find, bool back) {
    const char* searched = webkit_find_controller_get_search_text(controller(find));
    const char* text = gtk_entry_get_text(GTK_ENTRY(find.entry));
    // A search not made yet (the entry waits a moment after typing) is made first.
    if (!searched || g_strcmp0(searched, text) != 0) return search(find);
    if (back) {
        webkit_find_controller_search_previous(controller(find));
    } else {
        webkit_find_controller_search_next(controller(find));
    }
}

void open(FindBar& find) {
    gtk_widget_show(find.bar);
    gtk_widget_grab_focus(find.entry);
    // The old text is selected so that typing replaces it, and is searched again because close
    // ended the search.
    gtk_editable_select_region(GTK_EDITABLE(find.entry), 0, -1);
    search(find);
}

// A hidden bar is left alone, so a needless close does not pull the keyboard focus to the page.
void close(FindBar& find) {
    if (!gtk_widget_get_visible(find.bar)) return;
    webkit_find_controller_search_finish(controller(find));
    gtk_label_set_text(GTK_LABEL(find.status), "");
    gtk_widget_hide(find.bar);
    gtk_widget_grab_focus(GTK_WIDGET(find.view));
}

// The handlers below that are connected with the bar as their object get the bar.
gboolean on_window_key(GtkWidget*, GdkEventKey* event, gpointer bar) {
    auto& find = *bar_of(GTK_WIDGET(bar));
    // Other state bits, such as Caps Lock and Num Lock, are masked out. With Caps Lock the key
    // arrives as a capital F, hence the lowering below; Ctrl+Shift+F leaves two bits and is not
    // taken.
    const auto mods = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK);
    if (mods == GDK_CONTROL_MASK && gdk_keyval_to_lower(event->keyval) == GDK_KEY_f) {
        open(find);
        return TRUE;
    }
    return FALSE;
}

gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto& find = *static_cast<FindBar*>(data);
    const auto mods = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK);
    const bool enter =
        event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter;
    // Shift is taken out before the test, so Enter and Shift+Enter pass, while Ctrl+Enter is left
    // to the entry.
    if (enter && (mods & ~GDK_SHIFT_MASK) == 0) {
        step(find, mods & GDK_SHIFT_MASK);
        return TRUE;
    }
    if (event->keyval == GDK_KEY_Escape && mods == 0) {
        close(find);
        return TRUE;
    }
    return FALSE;
}

void on_found(WebKitFindController*, guint count, gpointer bar) {
    auto& find = *bar_of(GTK_WIDGET(bar));
    std::string text;
    if (count > kMaxCountedMatches) {
        text = "More than " + std::to_string(kMaxCountedMatches) + " matches";
    } else {
        text = count == 1 ? "1 match" : std::to_string(count) + " matches";
    }
    gtk_label_set_text(GTK_LABEL(find.status), text.c_str());
}

void on_not_found(WebKitFindController*, gpointer bar) {
    auto& find = *bar_of(GTK_WIDGET(bar));
    gtk_label_set_text(GTK_LABEL(find.status), "No matches");
}

// The swapped connection hands the FindBar to the callback as its first argument, in place of the
// button.
GtkWidget* icon_button(const char* icon, const char* tip, GCallback pressed, FindBar* find) {
    auto* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
    gtk_widget_set_tooltip_text(button, tip);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    g_signal_connect_swapped(button, "clicked", pressed, find);
    return button;
}

}  // namespace

// The entry's view and window must both be set by now, since handlers are connected to each.
GtkWidget* make_find_bar(WindowEntry& entry) {
    auto* find = new FindBar;
    find->view = entry.view;
    find->bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(find->bar), 4);
    find->entry = gtk_search_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(find->entry), "Find in page");
    gtk_entry_set_width_chars(GTK_ENTRY(find->entry), 30);
    find->status = gtk_label_new("");
    gtk_box_pack_start(GTK_BOX(find->bar), find->entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(find->bar),
                       icon_button("go-up-symbolic", "Previous match (Shift+Enter)",
                                   G_CALLBACK(+[](FindBar* f) { step(*f, true); }), find),
                       FALSE, FALSE, 0);
    gtk_box_pack_start(
        GTK_BOX(find->bar),
        icon_button("go-down-symbolic", "Next match (Enter)", G_CALLBACK(+[](FindBar* f) { step(*f, false); }), find),
        FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(find->bar), find->status, FALSE, FALSE, 0);
    gtk_box_pack_end(
        GTK_BOX(find->bar),
        icon_button("window-close-symbolic", "Close (Escape)", G_CALLBACK(+[](FindBar* f) { close(*f); }), find), FALSE,
        FALSE, 0);
    // This has to come before no-show-all is set, which would make it skip the bar and leave the
    // children hidden. Afterwards open needs to show only the bar itself.
    gtk_widget_show_all(find->bar);
    // show_all on the window must not show it.
    gtk_widget_hide(find->bar);
    gtk_widget_set_no_show_all(find->bar, TRUE);
    g_object_set_data_full(G_OBJECT(find->bar), "vantil-find", find,
                           [](gpointer d) { delete static_cast<FindBar*>(d); });

    g_signal_connect_swapped(find->entry, "search-changed", G_CALLBACK(+[](FindBar* f) { search(*f); }), find);
    g_signal_connect(find->entry, "key-press-event", G_CALLBACK(on_entry_key), find);
    auto* control = webkit_web_view_get_find_controller(entry.view);
    // The controller and the window are not the bar's children and may outlive it; tying these
    // connections to the bar ends them with it.
    g_signal_connect_object(control, "found-text", G_CALLBACK(on_found), find->bar, kNoFlags);
    g_signal_connect_object(control, "failed-to-find-text", G_CALLBACK(on_not_found), find->bar, kNoFlags);
    // On the window, ahead of the page, which would otherwise get every key first.
    g_signal_connect_object(entry.window, "key-press-event", G_CALLBACK(on_window_key), find->bar, kNoFlags);
    return find->bar;
}

GtkEntry* find_bar_entry(GtkWidget* bar) {
    auto* find = bar_of(bar);
    return find ? GTK_ENTRY(find->entry) : nullptr;
}

std::string find_bar_status(GtkWidget* bar) {
    auto* find = bar_of(bar);
    const char* text = find ? gtk_label_get_text(GTK_LABEL(find->status)) : nullptr;
    return text ? text : "";
}

}  // namespace vantil::shell::gtk
