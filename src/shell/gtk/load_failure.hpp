#pragma once
// The page of ours for a main window whose page could not be loaded (see failure_page.hpp).

#include "shell/gtk/window_entry.hpp"

namespace vantil::shell::gtk {

void show_failure_pages(WindowEntry& entry);

// Looks at the answer for a main document that the link rule lets stay. A 5xx answer to a GET
// of a main window is stopped and shown as our page; any other answer ends a run of failures.
// Returns TRUE when it decided the response itself.
gboolean check_main_response(WindowEntry& entry, WebKitURIRequest* request, WebKitURIResponse* response,
                             WebKitPolicyDecision* decision);

}  // namespace vantil::shell::gtk
