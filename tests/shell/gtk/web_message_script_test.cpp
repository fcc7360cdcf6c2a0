// The Windows page script, run here in the system's script engine, since the web view it is
// made for cannot run under Wine. Its channel stands in for the runtime's and is as strict: a
// posted value crosses as JSON, the host's answer arrives later as a message event with the
// parsed value, and the page's own messages share the channel. The bridge's own reading of
// messages answers, so a call the script shapes in a way that reading does not take never
// settles here either. The GTK window tests run the same protocol with the other transport.

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge_message.hpp"
#include "shell/bridge_page_script.hpp"
#include "shell/system_leak_suppressions.hpp"
#include "shell/win32/web_message_transport.hpp"

namespace {

using nlohmann::json;
using vantil::shell::bridge_page_script;
using vantil::shell::CommandResult;
using vantil::shell::page_call_reply;

// The runtime's window.chrome.webview, with `__channel` for the test to reach its far end.
constexpr char kChannel[] = R"js(var window = globalThis;
(() => {
  const listeners = [];
  const outbox = [];
  globalThis.__channel = {
    take: () => outbox.splice(0),
    errors: [],
    deliver: (text) => {
      const data = JSON.parse(text);
      for (const listener of listeners.slice()) {
        try { listener({ data, source: window.chrome.webview }); } catch (e) { __channel.errors.push(String(e)); }
      }
    },
  };
  if (!globalThis.__withWebView) return;
  window.chrome = { webview: {
    postMessage: (message) => {
      const text = JSON.stringify(message);
      if (text === undefined) throw new TypeError('the message is no JSON value');
      outbox.push(text);
    },
    addEventListener: (type, listener) => { if (type === 'message') listeners.push(listener); },
  } };
})();)js";

// One engine for the program, never torn down: its teardown calls a standard-library helper that
// resolves to this program's sanitized copy, whose type check fails on the engine's objects
// (built without type information).
JSCVirtualMachine* engine() {
    static JSCVirtualMachine* const machine = jsc_virtual_machine_new();
    return machine;
}

class WebMessagePage {
  public:
    explicit WebMessagePage(bool with_web_view = true)
        : context_(jsc_context_new_with_virtual_machine(engine())) {
        JSCValue* flag = jsc_value_new_boolean(context_, with_web_view);
        jsc_context_set_value(context_, "__withWebView", flag);
        g_object_unref(flag);
        run(kChannel);
        add_bridge_script();
    }
    ~WebMessagePage() { g_object_unref(context_); }
    WebMessagePage(const WebMessagePage&) = delete;
    WebMessagePage& operator=(const WebMessagePage&) = delete;

    void add_bridge_script() {
        run(bridge_page_script(vantil::shell::win32::kWebMessageTransport));
    }

    // The script's value as JSON text; a thrown exception fails the test.
    std::string run(const std::string& script) {
        JSCValue* value = jsc_context_evaluate(context_, script.c_str(), static_cast<gssize>(script.size()));
        if (JSCException* exception = jsc_context_get_exception(context_)) {
            ADD_FAILURE() << "script threw: " << jsc_exception_get_message(exception) << "\n" << script;
            jsc_context_clear_exception(context_);
        }
        char* text = value && !jsc_value_is_undefined(value) ? jsc_value_to_json(value, 0) : nullptr;
        std::string out = text ? text : "undefined";
        g_free(text);
        if (value) g_object_unref(value);
        return out;
    }

    // What the page posted since the last look, as the host reads it.
    std::vector<std::string> take_posted() {
        return json::parse(run("__channel.take()")).get<std::vector<std::string>>();
    }

    // The host posts `message` back (as PostWebMessageAsJson does), in a later turn than the call.
    void deliver(const std::string& message) {
        JSCValue* text = jsc_value_new_string(context_, message.c_str());
        jsc_context_set_value(context_, "__reply", text);
        g_object_unref(text);
        run("__channel.deliver(__reply)");
    }

    json results() { return json::parse(run("results")); }
    json listener_errors() { return json::parse(run("__channel.errors")); }

  private:
    JSCContext* context_;
};

// Records what reached the native side; app.name answers, everything else is refused as the
// permission check words it.
struct Commands {
    std::vector<std::pair<std::string, json>> calls;
    CommandResult operator()(const std::string& command, const json& args) {
        calls.emplace_back(command, args);
        if (command == "app.name") return json("Vantil Studio");
        return std::unexpected("command " + command + " not allowed");
    }
};

// Starts calls whose outcomes land in results[name] as {ok: value} or {refused: message}.
constexpr char kCalls[] = R"js(var results = {};
const call = (name, ...request) => window.vantil.invoke(...request).then(
  (value) => { results[name] = { ok: value }; },
  (error) => { results[name] = { refused: error instanceof Error ? error.message : 'not an Error' }; });
)js";

TEST(WebMessagePageScript, EachReplySettlesItsOwnCallWithTheResultOrTheError) {
    WebMessagePage page;
    Commands commands;
    page.run(std::string(kCalls) +
             "call('name', 'app.name'); call('exit', 'process.exit', {code: 3}); call('nulled', 'app.name', null);"
             "call('number', 42, {deep: [1, {x: 'y'}]});");
    auto posted = page.take_posted();
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(page.results(), json::object()) << "settled before any reply";

    // Answered in the reverse order: each reply finds its own call by id.
    std::vector<std::string> replies;
    for (const auto& message : posted) {
        replies.push_back(page_call_reply(message, std::ref(commands)));
        ASSERT_FALSE(replies.back().empty()) << "the host did not take this as a call: " << message;
    }
    for (auto it = replies.rbegin(); it != replies.rend(); ++it) page.deliver(*it);

    EXPECT_EQ(page.results(), (json{{"name", {{"ok", "Vantil Studio"}}},
                                    {"exit", {{"refused", "command process.exit not allowed"}}},
                                    {"nulled", {{"ok", "Vantil Studio"}}},
                                    {"number", {{"refused", "command 42 not allowed"}}}}));
    // Absent arguments are an empty object, the command a text, the arguments as the page gave them.
    using Call = std::pair<std::string, json>;
    EXPECT_EQ(commands.calls, (std::vector<Call>{{"app.name", json::object()},
                                                 {"process.exit", {{"code", 3}}},
                                                 {"app.name", json::object()},
                                                 {"42", {{"deep", json::array({1, {{"x", "y"}}})}}}}));
    EXPECT_EQ(page.listener_errors(), json::array());
}

TEST(WebMessagePageScript, OtherMessagesOnTheChannelSettleNothing) {
    WebMessagePage page;
    page.run(std::string(kCalls) + "call('first', 'app.name'); call('refused', 'process.exit');");
    const auto posted = page.take_posted();
    ASSERT_EQ(posted.size(), 2u);
    // The page's own messages, replies to no waiting call, and a refusal for a call with no id.
    for (const char* message :
         {R"("hello")", "null", "42", "[1]", R"({"id":1,"result":"forged","error":null})",
          R"({"vantilReply":"true","id":1,"result":"forged","error":null})",
          R"({"vantilReply":true,"id":99,"result":"late","error":null})",
          R"({"error":"malformed call","id":null,"result":null,"vantilReply":true})"}) {
        SCOPED_TRACE(message);
        page.deliver(message);
        EXPECT_EQ(page.results(), json::object());
    }
    Commands commands;
    const auto first = page_call_reply(posted[0], std::ref(commands));
    page.deliver(first);
    page.deliver(page_call_reply(posted[1], std::ref(commands)));
    // A reply that comes twice settles its call once.
    page.deliver(R"({"vantilReply":true,"id":1,"result":"again","error":null})");
    EXPECT_EQ(page.results(), (json{{"first", {{"ok", "Vantil Studio"}}},
                                    {"refused", {{"refused", "command process.exit not allowed"}}}}));
    EXPECT_EQ(page.listener_errors(), json::array());
}

TEST(WebMessagePageScript, BridgeOnlyWithTheChannelAndFixedOnceDefined) {
    WebMessagePage without(false);
    EXPECT_EQ(without.run("typeof window.vantil"), R"("undefined")");

    WebMessagePage page;
    EXPECT_EQ(page.run("typeof window.vantil.invoke"), R"("function")");
    page.run("var first = window.vantil; window.vantil = null; delete window.vantil;");
    page.add_bridge_script();  // as in a frame that runs it again
    EXPECT_EQ(page.run("window.vantil === first && Object.isFrozen(window.vantil)"), "true");
}

}  // namespace
