#include "shell/gtk/navigation.hpp"

#include <algorithm>
#include <string_view>

#include "shell/gtk/load_failure.hpp"
#include "shell/gtk/notice_bar.hpp"
#include "shell/hand_off_notices.hpp"

namespace vantil::shell::gtk {

namespace {

LinkTarget top_level(const WindowEntry& entry) {
    return entry.secondary ? LinkTarget::Popup : LinkTarget::MainWindow;
}

LinkAction decide_top_level(const WindowEntry& entry, const std::string& url) {
    return entry.host->link_rule().decide({url, top_level(entry), entry.sign_in_shape});
}

// Carries out a decision that keeps the page where it is. Returns whether it was handled.
gboolean cancel(WindowEntry& entry, WebKitPolicyDecision* decision, LinkAction action, const std::string& url) {
    webkit_policy_decision_ignore(decision);
    if (action == LinkAction::OpenInSystem) entry.host->open_in_system(url, &entry);
    return TRUE;
}

constexpr std::size_t kPendingKept = 16;

void remember_pending(WindowEntry& entry, const std::string& url, bool gesture, bool post) {
    if (entry.pending.size() >= kPendingKept) entry.pending.erase(entry.pending.begin());
    // The web view does not say which frame sends the window elsewhere; the user's press that
    // made the gesture does.
    entry.pending.push_back({url, gesture, gesture && entry.input_in_foreign_frame, post});
}

gboolean on_navigation(WindowEntry& entry, WebKitNavigationPolicyDecision* decision) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    auto* request = webkit_navigation_action_get_request(action);
    const std::string url = webkit_uri_request_get_uri(request);
    if (entry.discarded) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return TRUE;
    }
    const auto& rule = entry.host->link_rule();
    // The web view does not say whether a navigation is the window's or one of its frames'.
    // Where the two readings agree that it stays or is refused, decide now. Where the window
    // would hand it over, let it go on: the top-frame rule stops the window's own load before
    // its request is sent, and the failed load, which names the window, hands it over; in a
    // frame it loads (a web page) or fails unseen (a mail link, which a frame never hands over).
    const auto as_top = decide_top_level(entry, url);
    const auto as_frame = rule.decide({url, LinkTarget::Frame});
    if (as_top == LinkAction::OpenInSystem && entry.host->top_frame_filter()) {
        const char* method = webkit_uri_request_get_http_method(request);
        remember_pending(entry, url, webkit_navigation_action_is_user_gesture(action) != FALSE,
                         method && std::string_view(method) == "POST");
        return FALSE;
    }
    if (as_top != as_frame || as_top == LinkAction::Stay) return FALSE;
    return cancel(entry, WEBKIT_POLICY_DECISION(decision), as_top, url);
}

// A top-level load the rule does not keep in this window failed: the top-frame rule stopped it
// before anything was sent, or the web view refused it (a port it never uses). Hands it over
// when the window's user asked for it; never shows our failed-load page for it.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    if (!failing_uri || entry.discarded) return FALSE;
    const std::string url = failing_uri;
    const auto action = decide_top_level(entry, url);
    if (action == LinkAction::Stay) return FALSE;
    // Our own cancel on the answer (see on_response) has been dealt with already.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return TRUE;
    WindowEntry::PendingNavigation asked{url};
    const auto it = std::ranges::find(entry.pending, url, &WindowEntry::PendingNavigation::url);
    if (it != entry.pending.end()) {
        asked = *it;
        entry.pending.erase(it);
    }
    if (action == LinkAction::OpenInSystem) {
        WindowEntry* from = entry.secondary && entry.opener ? entry.opener : &entry;
        // A popup the user opened may be sent on by its opener's script after the click, unless
        // that click was in a frame of another site. Such a frame may send the window to the
        // hosted origin, but never hand it to the system.
        const bool popup_from_frame = entry.secondary && entry.opened_from_frame;
        if (popup_from_frame || asked.from_frame) {
            show_notice(from->notice, frame_hand_off_notice(url));
        } else if (asked.user_gesture || (entry.secondary && entry.opened_by_gesture)) {
            if (entry.host->open_in_system(url, from) && asked.post) {
                show_notice(from->notice,
                            "The form was not sent: the browser got only the address of \u201c" + url + "\u201d.");
            }
        } else {
            show_notice(from->notice, unclicked_hand_off_notice(url));
        }
    }
    // What it showed stays; a popup that was to show the address leaves for the browser.
    if (entry.secondary) {
        entry.discarded = true;
        entry.host->destroy_window_later(entry);
    }
    return TRUE;
}

gboolean on_response(WindowEntry& entry, WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
    auto* request = webkit_response_policy_decision_get_request(decision);
    const std::string url = webkit_uri_request_get_uri(request);
    const auto action = decide_top_level(entry, url);
    if (action != LinkAction::Stay) return cancel(entry, WEBKIT_POLICY_DECISION(decision), action, url);
    auto* response = webkit_response_policy_decision_get_response(decision);
    return check_main_response(entry, request, response, WEBKIT_POLICY_DECISION(decision));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            return on_navigation(entry, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            return on_response(entry, WEBKIT_RESPONSE_POLICY_DECISION(decision));
        default:
            // New windows are decided in "create", which every kind of request reaches.
            return FALSE;
    }
}

// A new window the rule sends to the system: only at the user's request, as browsers open
// popups only on a click, and never from a frame of another site, even on a click there.
void hand_over_new_window(WindowEntry& opener, const std::string& url, bool gesture, bool from_frame) {
    if (!gesture) {
        show_notice(opener.notice, unclicked_hand_off_notice(url));
    } else if (from_frame) {
        show_notice(opener.notice, frame_hand_off_notice(url));
    } else {
        opener.host->open_in_system(url, &opener);
    }
}

// The web view does not pass the features on as such: a size that the page asked for shows
// only as a geometry other than the opener's, which window.open() gives a window otherwise.
// A link cannot ask for features at all.
bool has_window_features(const WindowEntry& popup) {
    if (popup.opened_by_link) return false;
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(popup.view), &geometry);
    if (geometry.width <= 0 || geometry.height <= 0 || !popup.opener || !popup.opener->window) return false;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(popup.opener->window), &width, &height);
    return width != geometry.width || height != geometry.height;
}

void on_ready_to_show(WebKitWebView* view, gpointer data) {
    auto& popup = *static_cast<WindowEntry*>(data);
    popup.sign_in_shape = has_window_features(popup);
    const auto action = popup.host->link_rule().decide({popup.popup_url, LinkTarget::NewWindow, popup.sign_in_shape});
    if (action == LinkAction::Popup) {
        // Only a sign-in popup may walk through other origins' pages; any other leaves for the
        // browser when it is sent to one, before that page is fetched.
        if (!popup.sign_in_shape && popup.host->top_frame_filter())
            webkit_user_content_manager_add_filter(popup.content.get(), popup.host->top_frame_filter());
        popup.host->show_popup(popup);
        return;
    }
    // A plain new window for a foreign page: the system's browser shows it, nothing loads here.
    popup.discarded = true;
    webkit_web_view_stop_loading(view);
    if (action == LinkAction::OpenInSystem)
        hand_over_new_window(*popup.opener, popup.popup_url, popup.opened_by_gesture, popup.opened_from_frame);
    // Not inside the web view's own signal.
    popup.host->destroy_window_later(popup);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = uri ? uri : "";
    const auto& rule = entry.host->link_rule();
    const bool gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
    // The web view does not say which frame asks; the user's press that made the gesture does.
    const bool from_frame = gesture && entry.input_in_foreign_frame;
    // A link, or the context menu's "Open Link in New Window", cannot ask for window features:
    // decide now. Otherwise the features are known only once the window exists; open it hidden
    // when they could make it a popup, and decide when it is ready to show.
    const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                      (!entry.menu_link.empty() && entry.menu_link == url);
    entry.menu_link.clear();
    const auto at_most = rule.decide({url, LinkTarget::NewWindow, !link});
    if (at_most != LinkAction::Popup) {
        if (at_most == LinkAction::OpenInSystem) hand_over_new_window(entry, url, gesture, from_frame);
        return nullptr;
    }
    auto& popup = entry.host->create_popup(entry);
    popup.popup_url = url;
    popup.opened_by_link = link;
    popup.opened_by_gesture = gesture;
    popup.opened_from_frame = from_frame;
    g_signal_connect(popup.view, "ready-to-show", G_CALLBACK(on_ready_to_show), &popup);
    return GTK_WIDGET(popup.view);
}

void on_close(WebKitWebView*, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    entry.host->destroy_window(entry);
}

bool scheme_downloadable(std::string_view url) {
    const auto scheme = scheme_of(url);
    return scheme == "http" || scheme == "https" || scheme == "blob" || scheme == "data";
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    const auto& rule = entry.host->link_rule();
    const auto text = [](const char* s) { return std::string(s ? s : ""); };
    const std::string link = text(webkit_hit_test_result_get_link_uri(hit));
    const std::string image = text(webkit_hit_test_result_get_image_uri(hit));
    const std::string media = text(webkit_hit_test_result_get_media_uri(hit));
    GList* doomed = nullptr;
    for (GList* i = webkit_context_menu_get_items(menu); i; i = i->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(i->data);
        bool allowed = true;
        switch (webkit_context_menu_item_get_stock_action(item)) {
            case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
                allowed = rule.decide({link, top_level(entry)}) != LinkAction::Refuse;
                break;
            case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW: {
                // A mail or phone link has no window to open.
                const auto scheme = scheme_of(link);
                allowed = rule.decide({link, LinkTarget::NewWindow}) != LinkAction::Refuse && scheme != "mailto" &&
                          scheme != "tel";
                break;
            }
            case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
                allowed = rule.decide({image, LinkTarget::NewWindow}) != LinkAction::Refuse;
                break;
            case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
            case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
                allowed = rule.decide({media, LinkTarget::NewWindow}) != LinkAction::Refuse;
                break;
            case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
                allowed = scheme_downloadable(link);
                break;
            case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
                allowed = scheme_downloadable(image);
                break;
            case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
            case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
                allowed = scheme_downloadable(media);
                break;
            default:
                break;
        }
        if (!allowed) doomed = g_list_prepend(doomed, item);
    }
    for (GList* i = doomed; i; i = i->next)
        webkit_context_menu_remove(menu, static_cast<WebKitContextMenuItem*>(i->data));
    g_list_free(doomed);
    entry.menu_link = link;
    return FALSE;
}

}  // namespace

void apply_link_rule(WindowEntry& entry) {
    g_signal_connect(entry.view, "decide-policy", G_CALLBACK(on_decide_policy), &entry);
    g_signal_connect(entry.view, "create", G_CALLBACK(on_create), &entry);
    g_signal_connect(entry.view, "close", G_CALLBACK(on_close), &entry);
    g_signal_connect(entry.view, "context-menu", G_CALLBACK(on_context_menu), &entry);
    // Before the failed-load page's handler, which must never see these.
    g_signal_connect(entry.view, "load-failed", G_CALLBACK(on_load_failed), &entry);
}

}  // namespace vantil::shell::gtk
