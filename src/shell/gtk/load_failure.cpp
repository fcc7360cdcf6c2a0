#include "shell/gtk/load_failure.hpp"

#include <cstring>

#include "shell/failure_page.hpp"

namespace vantil::shell::gtk {

namespace {

void show(WindowEntry& entry, LoadFailure failure, const char* url, int status) {
    const int attempt = ++entry.failed_attempts;
    const auto html = failure_page_html(failure, url, status, attempt);
    // Under the failing address, so that Retry and the timed retry load that address again.
    webkit_web_view_load_alternate_html(entry.view, html.c_str(), url, url);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    if (!failing_uri || !error) return FALSE;
    const std::string url = failing_uri;
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        // Our own stop: either the link rule sent the address elsewhere (the page stays as it
        // was) or the server answered with an error.
        if (entry.server_error_url != url) return FALSE;
        entry.server_error_url.clear();
        show(entry, LoadFailure::ServerError, failing_uri, entry.server_error_status);
        return TRUE;
    }
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
        error->domain == WEBKIT_DOWNLOAD_ERROR) {
        return FALSE;
    }
    const bool certificate = error->domain == G_TLS_ERROR || entry.certificate_refused_url == url;
    entry.certificate_refused_url.clear();
    show(entry, certificate ? LoadFailure::Certificate : LoadFailure::NoConnection, failing_uri, 0);
    return TRUE;
}

// The page's process ended: without this the window stays blank and says nothing. Our page
// takes its place under the same address and loads it again by itself. Ending it through the
// web view's own call is the studio's doing (closing a window that no longer answers).
void on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !*uri || !entry.host->link_rule().is_own(uri)) return;
    show(entry, LoadFailure::PageEnded, uri, 0);
}

}  // namespace

void show_failure_pages(WindowEntry& entry) {
    g_signal_connect(entry.view, "load-failed", G_CALLBACK(on_load_failed), &entry);
    g_signal_connect(entry.view, "web-process-terminated", G_CALLBACK(on_process_ended), &entry);
}

gboolean check_main_response(WindowEntry& entry, WebKitURIRequest* request, WebKitURIResponse* response,
                             WebKitPolicyDecision* decision) {
    if (entry.secondary) return FALSE;
    const auto status = static_cast<int>(webkit_uri_response_get_status_code(response));
    const char* method = webkit_uri_request_get_http_method(request);
    const char* uri = webkit_uri_request_get_uri(request);
    // Only a GET: retrying anything else could repeat what the user sent.
    const bool get = !method || std::strcmp(method, "GET") == 0;
    if (status >= 500 && status <= 599 && get && uri) {
        entry.server_error_url = uri;
        entry.server_error_status = status;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    entry.failed_attempts = 0;
    return FALSE;
}

}  // namespace vantil::shell::gtk
