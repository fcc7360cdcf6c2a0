#include "shell/bridge_page_script.hpp"

namespace vantil::shell {

std::string bridge_page_script(PageTransport transport) {
    // The first script to run keeps window.vantil: it is fixed once defined.
    return R"js((() => {
  if (window.vantil) return;
  const transport = )js" +
           std::string(transport) + R"js(;
  if (!transport) return;
  let next = 1;
  const pending = new Map();
  transport.listen((reply) => {
    if (!reply || typeof reply !== 'object') return;
    const waiting = pending.get(reply.id);
    if (!waiting) return;
    pending.delete(reply.id);
    if (reply.error === null) waiting.resolve(reply.result); else waiting.reject(new Error(reply.error));
  });
  const invoke = (command, args) => new Promise((resolve, reject) => {
    const id = next++;
    pending.set(id, { resolve, reject });
    // A call the transport cannot carry (arguments JSON cannot hold) is rejected here and
    // never answered, so it must not stay waiting.
    try {
      transport.post({ id, command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      pending.delete(id);
      throw error;
    }
  });
  Object.defineProperty(window, 'vantil', { value: Object.freeze({ invoke }) });
})();)js";
}

}  // namespace vantil::shell
