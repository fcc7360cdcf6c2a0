// The GTK shell in this process, on a private X server: the local origin, the bridge's
// permission check from local and remote content, and the start-up hook.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <thread>

#include "manifest/build_values.hpp"
#include "manifest/manifest_builder.hpp"
#include "shell/app_builder.hpp"
#include "shell/gtk/gtk_backend_access.hpp"
#include "shell/gtk/gtk_test_app.hpp"
#include "shell/test_display.hpp"
#include "support/scratch_dir.hpp"
#include "support/site_server.hpp"

// Launches the whole application inside the test process and checks it from its own main loop. A
// test builds a manifest, registers a start-up hook and calls run_to_end, which blocks until some
// code calls exit on the app handle. In the origin and bridge tests run_app queues the steps as an
// idle callback; the steps drive the main web view through load and run_js, which turn the main
// loop themselves while they wait. Bridge replies come back as JSON and are compared as whole
// objects. The start-up tests use the builder directly, because the exit code is what they check.
std::span<const unsigned char> bridge_page_br();

namespace {

using namespace vantil;

using test::load;
using test::run_js;
using test::wait_until;

// The reply of window.vantil.invoke as {"ok": value} or {"refused": message}.
nlohmann::json invoke(WebKitWebView* view, const std::string& command) {
    // The command is pasted between single quotes in the script, so it must not hold a quote or
    // backslash. The script returns a JSON string and run_js serialises that string again, so the
    // text has two layers to undo: first the quoted string, then the object inside it.
    const auto text =
        run_js(view, "try { return JSON.stringify({ok: await window.vantil.invoke('" + command +
                         "', {})}); } catch (e) { return JSON.stringify({refused: String(e.message)}); }");
    const auto outer = nlohmann::json::parse(text, nullptr, false);
    // A script that failed yields text such as "error: ...", which parses to a discarded value
    // instead of throwing. Handing it back under "script" makes the caller's comparison fail with
    // the text in view.
    if (!outer.is_string()) return {{"script", text}};
    return nlohmann::json::parse(outer.get<std::string>());
}

std::vector<unsigned char> main_resource_bytes(WebKitWebView* view) {
    struct Result {
        bool done = false;
        std::vector<unsigned char> bytes;
    } result;
    // The callback converts to a plain function pointer and so can capture nothing; it reaches the
    // local result through the user data pointer. The wait below turns the loop that delivers it.
    webkit_web_resource_get_data(
        webkit_web_view_get_main_resource(view), nullptr,
        +[](GObject* source, GAsyncResult* res, gpointer d) {
            auto* r = static_cast<Result*>(d);
            gsize length = 0;
            // The finish call hands over ownership of the buffer, hence the copy and the g_free.
            // On failure it returns null and the bytes stay empty.
            guchar* data = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), res, &length, nullptr);
            if (data) r->bytes.assign(data, data + length);
            g_free(data);
            r->done = true;
        },
        &result);
    EXPECT_TRUE(wait_until([&] { return result.done; }));
    return result.bytes;
}

manifest::AppManifest test_manifest(bool local_window) {
    auto built = manifest::build_app_manifest(manifest::compiled_build_values());
    EXPECT_TRUE(built) << built.error();
    // The page is stored whichever origin the window uses; local_window only decides whether the
    // main window starts on it or keeps the address from the build values.
    built->assets.add("/bridge.html", bridge_page_br());
    if (local_window) {
        built->windows[0].url = "/bridge.html";
        built->windows[0].url_is_external = false;
    }
    return std::move(*built);
}

// Runs the application; `steps` runs on the main thread once the hook has run, then the app ends.
int run_app(manifest::AppManifest manifest, std::function<void(const shell::AppHandle&)> steps) {
    shell::AppBuilder builder;
    builder.set_startup_hook([&](const shell::AppHandle& app) -> std::expected<void, std::string> {
        // The steps wait by turning the main loop, so they are put off until the hook has
        // returned. The pair holds copies of the handle and the steps, so the callback does not
        // rely on the hook's reference parameter.
        auto* job = new std::pair(app, steps);
        g_idle_add(
            +[](gpointer d) -> gboolean {
                // Takes ownership, so the pair is freed when the callback ends. While the steps
                // turn the loop from in here, GLib does not dispatch this same source again, so
                // they cannot start twice.
                std::unique_ptr<std::pair<shell::AppHandle, std::function<void(const shell::AppHandle&)>>> j(
                    static_cast<std::pair<shell::AppHandle, std::function<void(const shell::AppHandle&)>>*>(d));
                j->second(j->first);
                // A failed ASSERT inside the steps returns only from the steps, so this line is
                // still reached and the application ends instead of hanging.
                j->first.exit(7);
                return G_SOURCE_REMOVE;
            },
            job);
        return {};
    });
    auto code = std::move(builder).run_to_end(std::move(manifest));
    EXPECT_TRUE(code) << code.error();
    return code.value_or(-1);
}

// A plain-HTTP server on loopback for content of a remote origin.
class RemoteServer {
  public:
    // scratch_ is declared before server_, so the folder exists when serve fills it, and the
    // server is destroyed before its folder is.
    RemoteServer() : scratch_("shell-remote"), server_(serve(scratch_.path())) {
        EXPECT_GT(server_.port(), 0) << "the remote server did not start";
    }
    [[nodiscard]] std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
    }

  private:
    // Static because it runs while server_ is still being initialised. The pages are written
    // before the server is constructed, and only www is the served root, which keeps the work
    // folder above it out of reach by URL.
    static test::SiteServerOptions serve(const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir / "www");
        std::ofstream(dir / "www" / "page.html") << "<!doctype html><title>remote</title><p>remote content</p>";
        // Asks the bridge from inside a frame and tells its parent what it got.
        std::ofstream(dir / "www" / "frame.html")
            << "<!doctype html><script>window.vantil.invoke('app.name', {}).then("
               "() => parent.postMessage('allowed', '*'), (e) => parent.postMessage('refused: ' + e.message, '*'));"
               "</script>";
        return {.root = dir / "www", .work = dir};
    }
    test::ScratchDir scratch_;
    test::SiteServer server_;
};

TEST(GtkShellLocalOrigin, EveryPathYieldsTheStartPageExceptStoredOnes) {
    const std::string expected = manifest::start_page_html("https://studio.vantil-cloud.dev/");
    // Pins the exact length before the application starts, so a change in the start page's text
    // stops the test here.
    ASSERT_EQ(expected.size(), 93u);
    run_app(test_manifest(true), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_NE(view, nullptr);
        // Keep the start page's forward from replacing the document whose bytes are compared.
        g_signal_connect(view, "decide-policy",
                         G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer) -> gboolean {
                             // FALSE leaves new-window and response decisions to the other
                             // handlers, such as the default one.
                             if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
                             auto* action = webkit_navigation_policy_decision_get_navigation_action(
                                 WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                             const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                             // Navigations within the local scheme must pass, or the load calls
                             // below would never finish.
                             if (g_str_has_prefix(uri, "vantil:")) return FALSE;
                             webkit_policy_decision_ignore(decision);
                             return TRUE;
                         }),
                         nullptr);
        // The paths cover the root, an index name with and without its extension, a nested name
        // and an image name. The last must still be answered as text/html, so the type has to
        // follow the page served, not the extension asked for.
        for (const char* path : {"/", "/index.html", "/names/nothing", "/index", "/a/b/c.png"}) {
            SCOPED_TRACE(path);
            load(view, std::string("vantil://localhost") + path);
            const auto bytes = main_resource_bytes(view);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
            EXPECT_STREQ(webkit_uri_response_get_mime_type(
                             webkit_web_resource_get_response(webkit_web_view_get_main_resource(view))),
                         "text/html");
        }
        // A stored page is found by the ".html" rule before the fallback.
        load(view, "vantil://localhost/bridge");
        const auto bytes = main_resource_bytes(view);
        EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("stays put"), std::string::npos);
    });
}

TEST(GtkShellBridge, LocalContentInMainReachesOnlyGrantedCommands) {
    run_app(test_manifest(true), [](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_NE(view, nullptr);
        // window.vantil belongs to the loaded page, so calls wait until loading is over.
        ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view); }));
        struct Case {
            const char* command;
            nlohmann::json expected;
        };
        // The first four commands are granted and the rest refused. The made-up no.such gets the
        // same wording as the other refusals. The doubled braces matter: a list of one
        // string-keyed pair becomes a JSON object, not an array.
        const Case cases[] = {
            {"app.name", {{"ok", "Vantil Studio"}}},
            {"app.version", {{"ok", "2.6.0"}}},
            {"app.identifier", {{"ok", "dev.orlem.vantilstudio"}}},
            {"window.title", {{"ok", "Vantil Studio"}}},
            {"updater.check", {{"refused", "command updater.check not allowed"}}},
            {"updater.download_and_install", {{"refused", "command updater.download_and_install not allowed"}}},
            {"process.exit", {{"refused", "command process.exit not allowed"}}},
            {"process.restart", {{"refused", "command process.restart not allowed"}}},
            {"no.such", {{"refused", "command no.such not allowed"}}},
        };
        for (const auto& c : cases) EXPECT_EQ(invoke(view, c.command), c.expected) << c.command;
        // Width and height are compared one by one, so further members in the reply would not fail
        // the test.
        const auto size = invoke(view, "window.inner_size");
        EXPECT_EQ(size["ok"]["width"], 1280) << size;
        EXPECT_EQ(size["ok"]["height"], 860) << size;
    });
}

// What a page hands the bridge past the shapes its script makes: arguments nested past the
// limit are refused, odd events leave the window as it was, and a call afterwards works.
TEST(GtkShellBridge, HostileCallsAreRefusedAndTheWindowStays) {
    run_app(test_manifest(true), [](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view); }));
        // The loop wraps the number 1 in 100 arrays, and the object {args} adds one more level
        // around them.
        const auto deep = run_js(view, R"js(
            let args = 1;
            for (let i = 0; i < 100; ++i) args = [args];
            try { return JSON.stringify({ok: await window.vantil.invoke('app.name', {args})}); }
            catch (e) { return JSON.stringify({refused: String(e.message)}); })js");
        const auto outer = nlohmann::json::parse(deep, nullptr, false);
        ASSERT_TRUE(outer.is_string()) << deep;
        // app.name is granted to this page, so "malformed call" shows the refusal comes from the
        // shape and not from permission. The extra parentheses keep the comma inside the braces
        // from splitting the macro's arguments.
        EXPECT_EQ(nlohmann::json::parse(outer.get<std::string>()), (nlohmann::json{{"refused", "malformed call"}}));
        // These are script expressions sent as raw events, past invoke. The first is cut-off JSON,
        // the next two are valid JSON but not objects, and the last two are objects whose command
        // or args has the wrong type.
        for (const char* detail : {"'{'", "'null'", "'[1,2]'", "JSON.stringify({id: 1, command: {}, args: 5})",
                                   "JSON.stringify({id: 2, command: 'app.name', args: 'x'})"}) {
            run_js(view, std::string("document.dispatchEvent(new CustomEvent('vantil-invoke', {detail: ") + detail +
                             "})); return 1;");
        }
        // The events above expect no reply; their harmlessness shows here, in a normal call that
        // is still answered and a window that is still counted.
        EXPECT_EQ(invoke(view, "app.name"), (nlohmann::json{{"ok", "Vantil Studio"}}));
        EXPECT_EQ(app.window_count(), 1u);
    });
}

TEST(GtkShellBridge, RemoteContentReachesNoCommand) {
    RemoteServer remote;
    // The remote server as the hosted origin, so that the link rule keeps its page in the window.
    auto manifest = test_manifest(false);
    manifest.windows[0].url = remote.url("/page.html");
    run_app(std::move(manifest), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_NE(view, nullptr);
        load(view, remote.url("/page.html"));
        // app.name and window.title succeed for local content in the test above, so their refusal
        // here turns on where the page came from.
        for (const char* command : {"app.name", "window.title", "updater.check", "process.exit"}) {
            EXPECT_EQ(invoke(view, command),
                      (nlohmann::json{{"refused", std::string("command ") + command + " not allowed"}}))
                << command;
        }
    });
}

TEST(GtkShellBridge, RemoteFrameInsideLocalContentIsRemote) {
    RemoteServer remote;
    run_app(test_manifest(true), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view); }));
        // The frame's own bridge script reports the frame's address, not the top document's.
        const auto text = run_js(view,
                                 "const f = document.createElement('iframe');"
                                 "const answer = new Promise(r => window.addEventListener('message', e => r(e.data)));"
                                 "f.src = '" +
                                     remote.url("/frame.html") +
                                     "'; document.body.appendChild(f);"
                                     "return await answer;");
        EXPECT_EQ(text, "\"refused: command app.name not allowed\"");
    });
}

TEST(GtkShellStartup, HookRunsOnceAfterTheMainWindowExists) {
    int calls = 0;
    std::size_t windows_at_hook = 0;
    shell::AppBuilder builder;
    builder.set_startup_hook([&](const shell::AppHandle& app) -> std::expected<void, std::string> {
        ++calls;
        windows_at_hook = app.window_count();
        EXPECT_NE(shell::gtk::window_of(app, "main"), nullptr);
        // The callback outlives this hook call, so it gets its own handle on the heap, which it
        // frees after asking for the exit.
        auto* copy = new shell::AppHandle(app);
        g_idle_add(
            +[](gpointer d) -> gboolean {
                std::unique_ptr<shell::AppHandle> handle(static_cast<shell::AppHandle*>(d));
                handle->exit(3);
                return G_SOURCE_REMOVE;
            },
            copy);
        return {};
    });
    auto code = std::move(builder).run_to_end(test_manifest(false));
    ASSERT_TRUE(code) << code.error();
    EXPECT_EQ(*code, 3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(windows_at_hook, 1u);
}

TEST(GtkShellStartup, ExitFromAnotherThreadEndsTheLoopWithItsCode) {
    shell::AppBuilder builder;
    std::thread worker;
    builder.set_startup_hook([&](const shell::AppHandle& app) -> std::expected<void, std::string> {
        // The thread takes a copy of the handle, and its exit call may come before or after this
        // hook returns; the code must be 42 either way.
        worker = std::thread([app] { app.exit(42); });
        return {};
    });
    auto code = std::move(builder).run_to_end(test_manifest(false));
    // Joined before the ASSERT, since an early return with a joinable thread would terminate the
    // process.
    worker.join();
    ASSERT_TRUE(code) << code.error();
    EXPECT_EQ(*code, 42);
}

}  // namespace
