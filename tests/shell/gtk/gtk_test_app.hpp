#pragma once
// What the GTK window tests share: turning the main loop until something holds, loading and
// scripting a web view, running the application in this process, and a hosted origin of the
// test's own served over HTTPS on loopback with this build's throwaway CA.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/build_values.hpp"
#include "manifest/manifest_builder.hpp"
#include "shell/app_builder.hpp"
#include "shell/gtk/gtk_backend_access.hpp"
#include "support/scratch_dir.hpp"
#include "support/site_server.hpp"

namespace vantil::test {

// Waits on the default main context until `done` holds or `seconds` pass.
inline bool wait_until(const std::function<bool()>& done, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Turns the loop for a while, for things that must not happen.
inline void settle(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    wait_until([&] { return std::chrono::steady_clock::now() > end; });
}

inline void load(WebKitWebView* view, const std::string& uri) {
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
// Scripts run this way count as a user's gesture, as a click would.
inline std::string run_js(WebKitWebView* view, const std::string& body) {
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

inline std::string view_uri(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

// Runs the application; `steps` runs on the main thread once the hook has run, then the app
// ends with 7 (unless the steps ended it first).
inline int run_app(manifest::AppManifest manifest, shell::ShellOptions options,
                   std::function<void(const shell::AppHandle&)> steps) {
    shell::AppBuilder builder(std::move(options));
    using Job = std::pair<shell::AppHandle, std::function<void(const shell::AppHandle&)>>;
    builder.set_startup_hook([&](const shell::AppHandle& app) -> std::expected<void, std::string> {
        g_idle_add(
            +[](gpointer d) -> gboolean {
                std::unique_ptr<Job> j(static_cast<Job*>(d));
                j->second(j->first);
                j->first.exit(7);
                return G_SOURCE_REMOVE;
            },
            new Job(app, steps));
        return {};
    });
    auto code = std::move(builder).run_to_end(std::move(manifest));
    EXPECT_TRUE(code) << code.error();
    return code.value_or(-1);
}

inline std::string pki(const std::string& name) {
    return std::string(VANTIL_TEST_PKI) + "/" + name;
}

// A free loopback port, for a server that starts later.
inline int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Files served over HTTPS (or plain HTTP) on 127.0.0.1 by the tests' web server. A file
// NAME.headers adds reply headers; NAME.status makes the reply that status. The port is chosen
// up front, so that a test can build its origin before the server listens.
class WebServer {
  public:
    explicit WebServer(bool https = true, int port = 0)
        : dir_("web"),
          https_(https),
          port_(port == 0 ? free_port() : port),
          server_({.root = dir_.path() / "root",
                   .work = dir_.path(),
                   .port = port_,
                   .tls = https ? std::optional(SiteServerOptions::Tls{pki("server.pem"), pki("server.key")})
                                : std::nullopt},
                  false) {
        std::filesystem::create_directories(dir_.path() / "root");
    }

    void put(const std::string& path, const std::string& body) {
        const auto file = dir_.path() / "root" / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << body;
    }

    void remove(const std::string& path) { std::filesystem::remove(dir_.path() / "root" / path); }

    void start() { EXPECT_TRUE(server_.start()) << "the web server did not start on port " << port_; }
    void stop() { server_.stop(); }

    [[nodiscard]] std::string origin() const {
        return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
    }
    [[nodiscard]] std::string url(const std::string& path) const { return origin() + path; }
    // Every path requested so far, in order.
    [[nodiscard]] std::vector<std::string> requests() const { return server_.requests(); }

  private:
    ScratchDir dir_;
    bool https_;
    int port_;
    SiteServer server_;
};

// The product's manifest with `url` as the main window's address, and so its hosted origin.
inline manifest::AppManifest manifest_for(const std::string& url) {
    auto built = manifest::build_app_manifest(manifest::compiled_build_values());
    EXPECT_TRUE(built) << built.error();
    built->windows[0].url = url;
    built->windows[0].url_is_external = true;
    return std::move(*built);
}

// Runs the application with `url` as the main window's address and, once the window has
// loaded it, `steps` with the window's view and GTK window.
inline void run_main_window(const std::string& url, shell::ShellOptions options,
                            const std::function<void(const shell::AppHandle&, WebKitWebView*, GtkWindow*)>& steps,
                            const std::function<void(manifest::AppManifest&)>& adjust = {}) {
    auto manifest = manifest_for(url);
    if (adjust) adjust(manifest);
    run_app(std::move(manifest), std::move(options), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view) && view_uri(view) == url; }));
        steps(app, view, shell::gtk::window_of(app, "main"));
    });
}

// The question the window shows now (a native prompt), or null.
inline GtkWidget* find_prompt() {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* i = windows; i; i = i->next) {
        if (GTK_IS_MESSAGE_DIALOG(i->data) && gtk_widget_get_visible(GTK_WIDGET(i->data))) found = GTK_WIDGET(i->data);
    }
    g_list_free(windows);
    return found;
}

inline std::string prompt_text(GtkWidget* dialog) {
    char* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Shell options that trust the throwaway CA and record what would be handed to the system.
struct RecordingOptions {
    std::vector<std::string> opened;
    bool system_has_handler = true;

    shell::ShellOptions options() {
        shell::ShellOptions o;
        o.extra_trust_anchor = pki("ca.pem");
        o.open_in_system = [this](const std::string& url) {
            opened.push_back(url);
            return system_has_handler;
        };
        return o;
    }
};

}  // namespace vantil::test
