#include "shell/gtk/frame_input.hpp"

#include "shell/gtk/world_messages.hpp"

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

void on_input(WindowEntry& entry, const std::string& origin) {
    // A frame of the studio's own origins is the app's own page; any other, an opaque one
    // included, is another site's.
    entry.input_in_foreign_frame = !origin.empty() && !entry.host->link_rule().is_own(origin + "/");
}

}  // namespace

void watch_frame_input(WindowEntry& entry, const std::string& world) {
    add_world_messages(entry, world, kHandler, kScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, on_input);
}

}  // namespace vantil::shell::gtk
