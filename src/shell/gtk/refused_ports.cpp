/*
 * Tells the user when a clicked link names a port the web view refuses. The injected script
 * listens for clicks in the capture phase, resolves the nearest link to a full address and posts
 * it if its port is in the list; on_refused then puts it in the window's notice bar. The script
 * only reports: it neither cancels the click nor changes the page.
 */
#include "shell/gtk/refused_ports.hpp"

#include "shell/gtk/notice_bar.hpp"
#include "shell/gtk/world_messages.hpp"

namespace vantil::shell::gtk {

namespace {

// Must stay the same as the name written out in kScript's postMessage call, or clicks are never
// reported.
constexpr const char* kHandler = "vantilRefusedPort";

// The ports that browsers refuse for any web address (the fetch standard's list), which the
// web view refuses too.
constexpr const char* kScript =
    "(() => { const refused = new Set([0, 1, 7, 9, 11, 13, 15, 17, 19, 20, 21, 22, 23, 25, 37, 42, 43, 53, 69, 77, "
    "79, 87, 95, 101, 102, 103, 104, 109, 110, 111, 113, 115, 117, 119, 123, 135, 137, 139, 143, 161, 179, 389, 427, "
    "465, 512, 513, 514, 515, 526, 530, 531, 532, 540, 548, 554, 556, 563, 587, 601, 636, 989, 990, 993, 995, 1719, "
    "1720, 1723, 2049, 3659, 4045, 4190, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080]);"
    "document.addEventListener('click', (event) => {"
    "  const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null;"
    "  if (!link) return;"
    "  let url; try { url = new URL(link.href); } catch (e) { return; }"
    "  if ((url.protocol === 'https:' || url.protocol === 'http:') && url.port !== '' && refused.has(Number(url.port)))"
    "    webkit.messageHandlers.vantilRefusedPort.postMessage(url.href);"
    "}, true); })();";

void on_refused(WindowEntry& entry, const std::string& url) {
    // No button is passed, so the notice offers no way to open the address.
    show_notice(entry.notice, "\u201c" + url + "\u201d uses a port that is never opened; it was not opened.");
}

}  // namespace

void tell_refused_ports(WindowEntry& entry, const std::string& world) {
    add_world_messages(entry, world, kHandler, kScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, on_refused);
}

}  // namespace vantil::shell::gtk
