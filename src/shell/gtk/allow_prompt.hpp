#pragma once
// The window's one way to ask the user whether a site may do something: a native modal
// question over the window, naming the site, with Block and Allow.

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace vantil::shell::gtk {

enum class PromptAnswer {
    Allow,
    Block,
    None,  // the prompt was closed without an answer
};

// Shows the question; `answered` runs once, when the user answers or closes it, and the prompt
// goes. A prompt destroyed by the caller (or with its window) answers nothing.
GtkWidget* ask_allow_or_block(GtkWindow* parent, const std::string& title, const std::string& question,
                              const std::string& detail, std::function<void(PromptAnswer)> answered);

}  // namespace vantil::shell::gtk
