#include "shell/gtk/bridge_scripts.hpp"

#include "shell/bridge_page_script.hpp"

namespace vantil::shell::gtk {

namespace {

// The page cannot reach the message handler, which lives in the bridge's isolated world: a call
// goes there as a document event, and its reply comes back as one. A secondary window (its top
// has an opener) has no bridge.
constexpr PageTransport kDocumentEvents = R"js(window.top.opener ? null : {
    post: (call) => document.dispatchEvent(new CustomEvent('vantil-invoke', { detail: JSON.stringify(call) })),
    listen: (settle) => document.addEventListener('vantil-reply', (event) => {
      let reply;
      try { reply = JSON.parse(event.detail); } catch (e) { return; }
      settle(reply);
    }),
  })js";

}  // namespace

std::string page_bridge_script() {
    return bridge_page_script(kDocumentEvents);
}

// The key is pasted unescaped between single quotes, so it must hold no quote, backslash or line
// break.
std::string isolated_bridge_script(std::string_view key) {
    return "(() => {\n  const key = '" + std::string(key) + R"js(';
  if (window.top.opener) return;
  const handler = window.webkit.messageHandlers.vantil;
  const answer = (id, result, error) => document.dispatchEvent(new CustomEvent('vantil-reply',
    { detail: JSON.stringify({ id, result, error }) }));
  document.addEventListener('vantil-invoke', (event) => {
    let call;
    try { call = JSON.parse(event.detail); } catch (e) { return; }
    handler.postMessage(JSON.stringify({ key, url: location.href, command: String(call.command), args: call.args }))
      .then((result) => answer(call.id, JSON.parse(result), null),
            (error) => answer(call.id, null, String(error && error.message !== undefined ? error.message : error)));
  });
})();)js";
}

}  // namespace vantil::shell::gtk
