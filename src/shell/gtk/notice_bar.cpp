/*
 * Builds an info bar that starts hidden and refills it for each notice. The bar carries its own
 * state as named object data (label, current button, callback), so a bar must come from
 * make_notice_bar before show_notice can fill it. A press of either button reaches on_response,
 * which hides the bar.
 */
#include "shell/gtk/notice_bar.hpp"

namespace vantil::shell::gtk {

namespace {

// GTK's own response ids are negative, so the close button's response never matches this one and
// only hides the bar.
constexpr int kActionResponse = 1;

struct NoticeAction {
    std::function<void()> run;
};

void on_response(GtkInfoBar* bar, int response, gpointer) {
    if (response == kActionResponse) {
        if (auto* action = static_cast<NoticeAction*>(g_object_get_data(G_OBJECT(bar), "vantil-action"));
            action && action->run) {
            action->run();
        }
    }
    gtk_widget_hide(GTK_WIDGET(bar));
}

}  // namespace

GtkWidget* make_notice_bar() {
    auto* bar = gtk_info_bar_new();
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
    auto* label = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
    gtk_widget_show(label);
    g_object_set_data(G_OBJECT(bar), "vantil-label", label);
    g_signal_connect(bar, "response", G_CALLBACK(on_response), nullptr);
    // show_all on the window must not show it.
    gtk_widget_set_no_show_all(bar, TRUE);
    return bar;
}

void show_notice(GtkWidget* bar, const std::string& text, const std::string& button, std::function<void()> action) {
    if (!bar) return;
    auto* info = GTK_INFO_BAR(bar);
    gtk_label_set_text(GTK_LABEL(g_object_get_data(G_OBJECT(bar), "vantil-label")), text.c_str());
    if (auto* old = g_object_get_data(G_OBJECT(bar), "vantil-button")) gtk_widget_destroy(GTK_WIDGET(old));
    // Without this, a following notice with no button would leave a pointer to the destroyed
    // widget for the next call to destroy again.
    g_object_set_data(G_OBJECT(bar), "vantil-button", nullptr);
    // The bar owns the callback and deletes it when another replaces it or the bar is finalized.
    g_object_set_data_full(G_OBJECT(bar), "vantil-action", new NoticeAction{std::move(action)},
                           [](gpointer p) { delete static_cast<NoticeAction*>(p); });
    if (!button.empty()) {
        auto* widget = gtk_info_bar_add_button(info, button.c_str(), kActionResponse);
        g_object_set_data(G_OBJECT(bar), "vantil-button", widget);
    }
    gtk_widget_show(bar);
}

std::string notice_text(GtkWidget* bar) {
    // A hidden bar's label still holds its last text.
    if (!bar || !gtk_widget_get_visible(bar)) return {};
    return gtk_label_get_text(GTK_LABEL(g_object_get_data(G_OBJECT(bar), "vantil-label")));
}

}  // namespace vantil::shell::gtk
