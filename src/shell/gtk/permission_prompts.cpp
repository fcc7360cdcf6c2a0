#include "shell/gtk/permission_prompts.hpp"

#include "shell/gtk/allow_prompt.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace vantil::shell::gtk {

namespace {

std::string wanted_text(const std::vector<PermissionKind>& kinds) {
    bool camera = false, microphone = false;
    for (auto k : kinds) {
        if (k == PermissionKind::Notifications) return "show notifications";
        if (k == PermissionKind::Location) return "know your location";
        camera = camera || k == PermissionKind::Camera;
        microphone = microphone || k == PermissionKind::Microphone;
    }
    if (camera && microphone) return "use your camera and microphone";
    return camera ? "use your camera" : "use your microphone";
}

std::vector<PermissionKind> kinds_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {PermissionKind::Notifications};
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PermissionKind::Location};
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // Sharing the screen is not among what the studio asks for.
        if (webkit_user_media_permission_is_for_display_device(media)) return {};
        std::vector<PermissionKind> kinds;
        if (webkit_user_media_permission_is_for_video_device(media)) kinds.push_back(PermissionKind::Camera);
        if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back(PermissionKind::Microphone);
        return kinds;
    }
    return {};
}

// The web view does not say which frame asks. A frame of another origin can ask only when its
// embedder delegated the feature to it (an iframe's "allow" naming it); notifications need no
// delegation. This scans the main document in the studio's own script world, through every
// frame of the same origin and every open shadow root, for a frame it cannot see into that may
// be the one asking. `features` are the delegated features' names; none for notifications.
std::string foreign_frame_scan(const std::vector<std::string>& features) {
    std::string list;
    for (const auto& f : features) list += (list.empty() ? "'" : ", '") + f + "'";
    return "(() => { const features = [" + list +
           "];"
           "const mayAsk = (el) => { const allow = (el.getAttribute('allow') || '').toLowerCase();"
           "  return features.length === 0 || allow.includes('*') || features.some((f) => allow.includes(f)); };"
           "const scan = (root) => {"
           "  for (const el of root.querySelectorAll('*')) {"
           "    if (el.shadowRoot && scan(el.shadowRoot)) return true;"
           "    if (!['iframe', 'frame', 'object', 'embed'].includes(el.localName)) continue;"
           "    let inner = null;"
           "    try { inner = el.contentDocument; } catch (e) { inner = null; }"
           "    if (inner ? scan(inner) : mayAsk(el)) return true;"
           "  }"
           "  return false;"
           "};"
           "return scan(document); })()";
}

// The features a frame of another origin needs delegated for `kinds`; none (any such frame may
// ask) when notifications are among them.
std::vector<std::string> delegated_features(const std::vector<PermissionKind>& kinds) {
    std::vector<std::string> features;
    for (auto kind : kinds) {
        switch (kind) {
            case PermissionKind::Location:
                features.emplace_back("geolocation");
                break;
            case PermissionKind::Camera:
                features.emplace_back("camera");
                break;
            case PermissionKind::Microphone:
                features.emplace_back("microphone");
                break;
            case PermissionKind::Notifications:
                return {};
        }
    }
    return features;
}

// Asks with the native prompt, or answers from what was remembered, for the hosted origin.
void decide_for_hosted(WindowEntry& entry, WebKitPermissionRequest* request, const std::string& origin,
                       const std::vector<PermissionKind>& kinds) {
    bool all_granted = true;
    for (auto kind : kinds) {
        const auto answer = entry.host->permissions().answer(origin, kind);
        if (answer == false) {
            webkit_permission_request_deny(request);
            return;
        }
        all_granted = all_granted && answer == true;
    }
    if (all_granted) {
        webkit_permission_request_allow(request);
        return;
    }
    auto held = std::make_shared<GObjectPtr<WebKitPermissionRequest>>(
        GObjectPtr<WebKitPermissionRequest>(WEBKIT_PERMISSION_REQUEST(g_object_ref(request))));
    auto* host = entry.host;
    // A request never answered (the window went first) is denied by the web view when it is
    // released.
    ask_allow_or_block(GTK_WINDOW(entry.window), "Permission", "Allow " + origin + " to " + wanted_text(kinds) + "?",
                       "Vantil Studio remembers your answer for this site.",
                       [host, held, origin, kinds](PromptAnswer answer) {
                           // Closing the prompt is no answer: denied this time, asked again next time.
                           if (answer != PromptAnswer::None) {
                               for (auto kind : kinds)
                                   host->permissions().remember(origin, kind, answer == PromptAnswer::Allow);
                           }
                           if (answer == PromptAnswer::Allow) {
                               webkit_permission_request_allow(held->get());
                           } else {
                               webkit_permission_request_deny(held->get());
                           }
                       });
}

struct PendingScan {
    WindowHost* host;
    GObjectPtr<WebKitWebView> view;
    GObjectPtr<WebKitPermissionRequest> request;
    std::string origin;
    std::vector<PermissionKind> kinds;
};

void on_scan_done(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingScan> scan(static_cast<PendingScan*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // Only a clear "no such frame" from the hosted page as it is now lets the request on.
    const bool clear = value && jsc_value_is_boolean(value) && !jsc_value_to_boolean(value);
    if (value) g_object_unref(value);
    if (error) g_error_free(error);
    auto* entry = scan->host->entry_of(scan->view.get());
    const char* uri = webkit_web_view_get_uri(scan->view.get());
    if (!clear || !entry || !uri || trusted_origin(uri) != scan->origin) {
        webkit_permission_request_deny(scan->request.get());
        return;
    }
    decide_for_hosted(*entry, scan->request.get(), scan->origin, scan->kinds);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    const auto kinds = kinds_of(request);
    const std::string origin = uri ? trusted_origin(uri) : std::string();
    if (kinds.empty() || entry.secondary || !uri || !entry.host->link_rule().is_own(uri) || origin.empty()) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    // Judged by the frame that asks: while a frame of another origin may be the one asking,
    // the request is denied without a prompt, and a grant of the hosted origin never reaches it.
    g_object_ref(view);
    g_object_ref(request);
    auto* scan = new PendingScan{entry.host, GObjectPtr<WebKitWebView>(view),
                                 GObjectPtr<WebKitPermissionRequest>(request), origin, kinds};
    const auto source = foreign_frame_scan(delegated_features(kinds));
    webkit_web_view_evaluate_javascript(view, source.c_str(), -1, entry.host->script_world().c_str(), nullptr, nullptr,
                                        on_scan_done, scan);
    return TRUE;
}

GList* security_origins(const std::vector<std::string>& origins) {
    GList* list = nullptr;
    for (const auto& origin : origins) list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
    return list;
}

void on_initialize_notifications(WebKitWebContext* context, gpointer data) {
    auto& host = *static_cast<WindowHost*>(data);
    const auto [allowed, denied] = host.permissions().origins(PermissionKind::Notifications);
    GList* allowed_list = security_origins(allowed);
    GList* denied_list = security_origins(denied);
    webkit_web_context_initialize_notification_permissions(context, allowed_list, denied_list);
    g_list_free_full(allowed_list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
    g_list_free_full(denied_list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

}  // namespace

void ask_for_permissions(WindowEntry& entry) {
    g_signal_connect(entry.view, "permission-request", G_CALLBACK(on_permission_request), &entry);
}

void remembered_notification_answers(WebKitWebContext* context, WindowHost& host) {
    g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(on_initialize_notifications), &host);
}

}  // namespace vantil::shell::gtk
