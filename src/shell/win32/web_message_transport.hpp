#pragma once
// How a WebView2 document reaches the native side: the runtime's message channel, which
// carries a value as JSON each way. Calls and replies name themselves (vantilCall,
// vantilReply), since the page's own messages share the channel. Text only, so that it can be
// run in any script engine.

#include "shell/bridge_page_script.hpp"

namespace vantil::shell::win32 {

inline constexpr PageTransport kWebMessageTransport = R"js(((view) => !view ? null : {
    post: (call) => view.postMessage({ vantilCall: true, id: call.id, command: call.command, args: call.args }),
    listen: (settle) => view.addEventListener('message', (event) => {
      if (event.data && event.data.vantilReply === true) settle(event.data);
    }),
  })(window.chrome && window.chrome.webview))js";

}  // namespace vantil::shell::win32
