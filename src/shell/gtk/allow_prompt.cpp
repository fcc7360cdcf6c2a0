#include "shell/gtk/allow_prompt.hpp"

namespace vantil::shell::gtk {

namespace {

constexpr const char* kAnsweredKey = "vantil-prompt-answered";

struct Answered {
    std::function<void(PromptAnswer)> run;
};

void on_response(GtkDialog* dialog, int response, gpointer) {
    auto* answered = static_cast<Answered*>(g_object_get_data(G_OBJECT(dialog), kAnsweredKey));
    if (!answered) return;
    const auto run = std::move(answered->run);
    g_object_set_data(G_OBJECT(dialog), kAnsweredKey, nullptr);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (run) {
        run(response == GTK_RESPONSE_ACCEPT   ? PromptAnswer::Allow
            : response == GTK_RESPONSE_REJECT ? PromptAnswer::Block
                                              : PromptAnswer::None);
    }
}

}  // namespace

GtkWidget* ask_allow_or_block(GtkWindow* parent, const std::string& title, const std::string& question,
                              const std::string& detail, std::function<void(PromptAnswer)> answered) {
    auto* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                          GTK_BUTTONS_NONE, "%s", question.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Block", GTK_RESPONSE_REJECT, "_Allow", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    g_object_set_data_full(G_OBJECT(dialog), kAnsweredKey, new Answered{std::move(answered)},
                           [](gpointer p) { delete static_cast<Answered*>(p); });
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), nullptr);
    gtk_widget_show(dialog);
    return dialog;
}

}  // namespace vantil::shell::gtk
