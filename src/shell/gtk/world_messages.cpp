/*
 * Connects scripts injected into a named script world to a plain callback. add_world_messages ties
 * the handler's signal to a heap-allocated Listener, registers the handler and then adds the
 * script; on_message later unpacks that Listener for each post and passes string values on.
 */
#include "shell/gtk/world_messages.hpp"

namespace vantil::shell::gtk {

namespace {

struct Listener {
    // A bare pointer: the WindowEntry must stay at its address for as long as the signal is
    // connected.
    WindowEntry* entry;
    void (*received)(WindowEntry&, const std::string&);
};

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    const auto& listener = *static_cast<Listener*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    const std::string posted = text ? text : "";
    g_free(text);
    listener.received(*listener.entry, posted);
}

}  // namespace

void add_world_messages(WindowEntry& entry, const std::string& world, const char* handler, const char* script,
                        WebKitUserContentInjectedFrames frames,
                        void (*received)(WindowEntry& entry, const std::string& text)) {
    auto* content = entry.content.get();
    const std::string signal = std::string("script-message-received::") + handler;
    // The connection owns the Listener, and GLib runs the lambda when it releases the closure.
    // Connecting before registration means no message can arrive unheard.
    g_signal_connect_data(
        content, signal.c_str(), G_CALLBACK(on_message), new Listener{&entry, received},
        [](gpointer p, GClosure*) { delete static_cast<Listener*>(p); }, GConnectFlags{});
    webkit_user_content_manager_register_script_message_handler_in_world(content, handler, world.c_str());
    auto* user_script = webkit_user_script_new_for_world(script, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                         world.c_str(), nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
}

}  // namespace vantil::shell::gtk
