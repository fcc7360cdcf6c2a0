#include "shell/gtk/frame_input.hpp"

namespace vantil::shell::gtk {

namespace {

constexpr const char* kHandler = "vantilInput";

// Registered at the document's start, before any script of the page, and in the capture phase
// of the window, so no handler of the page can keep the press from it. The window's own
// document says so with an empty text, a frame with its origin ("null" when it has none).
constexpr const char* kScript =
    "(() => { const own = window === window.top;"
    "const tell = (event) => {"
    "  if (event.isTrusted) webkit.messageHandlers.vantilInput.postMessage(own ? '' : String(self.origin));"
    "};"
    "for (const type of ['pointerdown', 'mousedown', 'touchstart', 'keydown'])"
    "  window.addEventListener(type, tell, true); })();";

void on_input(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    const std::string origin = text ? text : "";
    g_free(text);
    // A frame of the studio's own origins is the app's own page; any other, an opaque one
    // included, is another site's.
    entry.input_in_foreign_frame = !origin.empty() && !entry.host->link_rule().is_own(origin + "/");
}

}  // namespace

void watch_frame_input(WindowEntry& entry, const std::string& world) {
    auto* content = entry.content.get();
    const std::string signal = std::string("script-message-received::") + kHandler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_input), &entry);
    webkit_user_content_manager_register_script_message_handler_in_world(content, kHandler, world.c_str());
    auto* script =
        webkit_user_script_new_for_world(kScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

}  // namespace vantil::shell::gtk
