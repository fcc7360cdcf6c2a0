// The GTK shell in this process, on a private X server: the local origin, the bridge's
// permission check from local and remote content, and the start-up hook.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <thread>

#include "manifest/build_values.hpp"
#include "manifest/manifest_builder.hpp"
#include "shell/app_builder.hpp"
#include "shell/gtk/gtk_backend_access.hpp"
#include "shell/test_display.hpp"
#include "support/scratch_dir.hpp"

std::span<const unsigned char> bridge_page_br();

namespace {

using namespace vantil;

// Waits on the default main context until `done` holds or `seconds` pass.
bool wait_until(const std::function<bool()>& done, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void load(WebKitWebView* view, const std::string& uri) {
    // Let an earlier load end first, so its end is not taken for this one's.
    EXPECT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view); }));
    bool finished = false;
    const auto id =
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer d) {
                             if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(d) = true;
                         }),
                         &finished);
    webkit_web_view_load_uri(view, uri.c_str());
    EXPECT_TRUE(wait_until([&] { return finished; })) << uri;
    g_signal_handler_disconnect(view, id);
}

// Runs an async function body in the page's world; returns its JSON text or "error: ...".
std::string run_js(WebKitWebView* view, const std::string& body) {
    struct Result {
        bool done = false;
        std::string text;
    } result;
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* res, gpointer d) {
            auto* r = static_cast<Result*>(d);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
            if (!value) {
                r->text = std::string("error: ") + error->message;
                g_error_free(error);
            } else {
                char* json = jsc_value_to_json(value, 0);
                r->text = json ? json : "undefined";
                g_free(json);
                g_object_unref(value);
            }
            r->done = true;
        },
        &result);
    EXPECT_TRUE(wait_until([&] { return result.done; }));
    return result.text;
}

// The reply of window.vantil.invoke as {"ok": value} or {"refused": message}.
nlohmann::json invoke(WebKitWebView* view, const std::string& command) {
    const auto text =
        run_js(view, "try { return JSON.stringify({ok: await window.vantil.invoke('" + command +
                         "', {})}); } catch (e) { return JSON.stringify({refused: String(e.message)}); }");
    const auto outer = nlohmann::json::parse(text, nullptr, false);
    if (!outer.is_string()) return {{"script", text}};
    return nlohmann::json::parse(outer.get<std::string>());
}

std::vector<unsigned char> main_resource_bytes(WebKitWebView* view) {
    struct Result {
        bool done = false;
        std::vector<unsigned char> bytes;
    } result;
    webkit_web_resource_get_data(
        webkit_web_view_get_main_resource(view), nullptr,
        +[](GObject* source, GAsyncResult* res, gpointer d) {
            auto* r = static_cast<Result*>(d);
            gsize length = 0;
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
        auto* job = new std::pair(app, steps);
        g_idle_add(
            +[](gpointer d) -> gboolean {
                std::unique_ptr<std::pair<shell::AppHandle, std::function<void(const shell::AppHandle&)>>> j(
                    static_cast<std::pair<shell::AppHandle, std::function<void(const shell::AppHandle&)>>*>(d));
                j->second(j->first);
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
    RemoteServer() : scratch_("shell-remote"), dir_(scratch_.path()) {
        std::ofstream(dir_ / "page.html") << "<!doctype html><title>remote</title><p>remote content</p>";
        // Asks the bridge from inside a frame and tells its parent what it got.
        std::ofstream(dir_ / "frame.html")
            << "<!doctype html><script>window.vantil.invoke('app.name', {}).then("
               "() => parent.postMessage('allowed', '*'), (e) => parent.postMessage('refused: ' + e.message, '*'));"
               "</script>";
        pid_ = fork();
        if (pid_ == 0) {
            execlp("python3", "python3", VANTIL_TEST_FEED_SERVER, "site", "--root", dir_.c_str(), "--port-file",
                   (dir_ / "port").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500 && !std::filesystem::exists(dir_ / "port"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(dir_ / "port") >> port_;
    }
    ~RemoteServer() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    [[nodiscard]] std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    test::ScratchDir scratch_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

TEST(GtkShellLocalOrigin, EveryPathYieldsTheStartPageExceptStoredOnes) {
    const std::string expected = manifest::start_page_html("https://studio.vantil-cloud.dev/");
    ASSERT_EQ(expected.size(), 93u);
    run_app(test_manifest(true), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_NE(view, nullptr);
        // Keep the start page's forward from replacing the document whose bytes are compared.
        g_signal_connect(view, "decide-policy",
                         G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer) -> gboolean {
                             if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
                             auto* action = webkit_navigation_policy_decision_get_navigation_action(
                                 WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                             const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                             if (g_str_has_prefix(uri, "vantil:")) return FALSE;
                             webkit_policy_decision_ignore(decision);
                             return TRUE;
                         }),
                         nullptr);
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
        ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view); }));
        struct Case {
            const char* command;
            nlohmann::json expected;
        };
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
        const auto size = invoke(view, "window.inner_size");
        EXPECT_EQ(size["ok"]["width"], 1280) << size;
        EXPECT_EQ(size["ok"]["height"], 860) << size;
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
        worker = std::thread([app] { app.exit(42); });
        return {};
    });
    auto code = std::move(builder).run_to_end(test_manifest(false));
    worker.join();
    ASSERT_TRUE(code) << code.error();
    EXPECT_EQ(*code, 42);
}

}  // namespace
