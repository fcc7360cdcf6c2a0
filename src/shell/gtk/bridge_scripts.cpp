/*
 * Builds the two halves of the bridge as JavaScript text; they live in separate script worlds and
 * meet only through events on the shared document. A call leaves the page's half as
 * 'vantil-invoke' with an id, the isolated half posts it to the native handler, and the answer
 * comes back as 'vantil-reply' with the same id, which settles the waiting promise.
 */
#include "shell/gtk/bridge_scripts.hpp"

namespace vantil::shell::gtk {

// Ids count up from 1, so replies may come in any order; one whose id is not pending is dropped.
std::string page_bridge_script() {
    return R"js((() => {
  // A secondary window (its top has an opener) has no bridge.
  if (window.vantil || window.top.opener) return;
  let next = 1;
  const pending = new Map();
  document.addEventListener('vantil-reply', (event) => {
    let reply;
    try { reply = JSON.parse(event.detail); } catch (e) { return; }
    const waiting = pending.get(reply.id);
    if (!waiting) return;
    pending.delete(reply.id);
    if (reply.error === null) waiting.resolve(reply.result); else waiting.reject(new Error(reply.error));
  });
  const invoke = (command, args) => new Promise((resolve, reject) => {
    const id = next++;
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent('vantil-invoke',
      { detail: JSON.stringify({ id, command: String(command), args: args === undefined ? {} : args }) }));
  });
  Object.defineProperty(window, 'vantil', { value: Object.freeze({ invoke }) });
})();)js";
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
