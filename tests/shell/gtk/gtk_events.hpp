#pragma once
// Keys and the wheel as the window gets them from the user, for the GTK window tests.

#include <gtk/gtk.h>

namespace vantil::test {

inline void send_key(GtkWindow* window, guint keyval, GdkModifierType state) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(window), event);
    gdk_event_free(event);
}

// One notch of the wheel (`direction` up or down), or a touchpad's smooth delta.
inline void send_scroll(GtkWidget* widget, GdkScrollDirection direction, GdkModifierType state, double delta_y = 0) {
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->scroll.direction = direction;
    event->scroll.delta_y = delta_y;
    event->scroll.state = state;
    event->scroll.x = 10;
    event->scroll.y = 10;
    event->scroll.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

// A press (or, with GDK_BUTTON_RELEASE, a release) of the mouse's `button` at (x, y) in the widget.
inline void send_button(GtkWidget* widget, guint button, double x = 10, double y = 10,
                        GdkEventType type = GDK_BUTTON_PRESS) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->button.button = button;
    event->button.x = x;
    event->button.y = y;
    event->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

// A click of the left button at (x, y) in the widget, as the user makes it.
inline void send_click(GtkWidget* widget, double x, double y) {
    send_button(widget, 1, x, y, GDK_BUTTON_PRESS);
    send_button(widget, 1, x, y, GDK_BUTTON_RELEASE);
}

}  // namespace vantil::test
