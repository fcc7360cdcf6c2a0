#pragma once
// The page's side of the bridge, one text for every web view: window.vantil.invoke(command,
// args) returns a promise; each call carries an id of its own, and the reply {id, result, error}
// that names it settles it: resolved with `result` when `error` is null, else rejected with
// new Error(error). A reply that names no waiting call is ignored. How a call reaches the native
// side and how its reply comes back is the web view's own, and comes in as the transport.

#include <string>
#include <string_view>

namespace vantil::shell {

// A script expression (ASCII, since the runtimes take the script as UTF-16 text) that yields
// null where this document gets no bridge, else an object with
//   post(call)      sends the call {id, command, args} to the native side;
//   listen(settle)  calls settle(reply) with each reply that arrives, as an object.
// It runs once per document, before the page's own scripts.
using PageTransport = std::string_view;

// The script each backend adds to every document.
[[nodiscard]] std::string bridge_page_script(PageTransport transport);

}  // namespace vantil::shell
