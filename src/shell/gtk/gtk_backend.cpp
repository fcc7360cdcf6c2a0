// The Linux backend: GTK 3 windows with a WebKitGTK web view each.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "manifest/command_names.hpp"
#include "shell/app_state.hpp"
#include "shell/backend.hpp"
#include "shell/bridge.hpp"
#include "shell/bridge_message.hpp"
#include "shell/gtk/bridge_scripts.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/find_bar.hpp"
#include "shell/gtk/frame_input.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gtk_backend_access.hpp"
#include "shell/gtk/history_keys.hpp"
#include "shell/gtk/icon_images.hpp"
#include "shell/gtk/load_failure.hpp"
#include "shell/gtk/navigation.hpp"
#include "shell/gtk/notice_bar.hpp"
#include "shell/gtk/permission_prompts.hpp"
#include "shell/gtk/refused_ports.hpp"
#include "shell/gtk/spell_checking.hpp"
#include "shell/gtk/system_open.hpp"
#include "shell/gtk/top_frame_filter.hpp"
#include "shell/gtk/web_data.hpp"
#include "shell/gtk/window_entry.hpp"
#include "shell/gtk/zoom_keys.hpp"
#include "shell/hand_off_notices.hpp"
#include "shell/link_rule.hpp"

namespace vantil::shell::gtk {

// Runs the application on GTK 3 and WebKitGTK: start() builds one web context with its stores,
// link rule and local scheme, create_window() puts a web view of that context in a window, and
// run_event_loop() turns GTK's loop until the last main window goes or an exit is requested. A
// page's call arrives as a script message, is checked against the key and goes through dispatch()
// to the app, whose answer returns as the reply. The entries in windows_ are shared by the signal
// handlers, which hold raw pointers to them, so widgets are destroyed before entries are freed.
// GTK work stays on the thread that called start().
class GtkBackend;

namespace {

// The two parts of the app's own origin. local_origin(), the first address of a local window and
// the host check in on_local_request() are built from them, so they change together.
constexpr const char* kLocalScheme = "vantil";
constexpr const char* kLocalHost = "localhost";

bool equal_keys(std::string_view a, std::string_view b) {
    // Constant time for equal lengths; the length itself is no secret.
    if (a.size() != b.size()) return false;
    // Differences are gathered with OR instead of returning at the first one, so the time does not
    // tell how many leading characters were right. 'a' (0x61) against 'c' (0x63) leaves 0x02 in
    // diff, and no later equal pair can clear it.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string host_of(std::string_view url) {
    GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return {};
    std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    g_uri_unref(uri);
    return host;
}

}  // namespace

class GtkBackend final : public Backend, public WindowHost {
  public:
    // The link rule starts with no origins; start() puts the real one in its place once the
    // manifest is at hand.
    GtkBackend(ShellOptions options, std::string key)
        : options_(std::move(options)), key_(std::move(key)), rule_(std::vector<std::string>{}) {}

    std::expected<void, std::string> start(const AppHandle& app) override {
        // Taken first, since on_main_thread() and with it cleanup() compare against it. The
        // caller's thread becomes the GTK thread, so the loop has to run on this one too.
        main_thread_ = std::this_thread::get_id();
        if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));
        app_.emplace(app);
        // The name of the script world that the bridge handler, the isolated bridge script and the
        // input watcher share. It has to be set before the first window is made, as each of them
        // is registered under it.
        world_ = "vantil-bridge-" + key_;

        const auto folders = web_data_folders(app.manifest().package.package_name);
        context_ = make_web_context(folders);
        data_writable_ = data_folder_writable(folders);
        data_folder_ = folders.data;
        permissions_ = PermissionStore(folders.data / "permissions.json");
        zoom_levels_ = ZoomLevelStore(folders.data / "zoom.json");
        enable_spell_checking(context_.get());
        std::vector<std::string> own;
        for (const auto& spec : app.manifest().windows) {
            if (spec.url_is_external) own.push_back(spec.url);
        }
        // The origins handed to the top frame filter: those of the external windows and the local
        // one. They are worked out here because `own` is moved into the link rule below and is not
        // to be read after that.
        std::vector<std::string> kept;
        for (const auto& origin : own) kept.push_back(net::origin_of(origin));
        kept.push_back(local_origin());
        top_frame_filter_ = make_top_frame_filter(kept, folders.cache / "content-rules");
        rule_ = LinkRule(std::move(own), local_origin());
        opener_ = options_.open_in_system ? options_.open_in_system : desktop_opener();
        // The watch and the remembered notification answers are tied to the context before any
        // window exists, so the first page's load already finds them in place.
        downloads_.emplace(context_.get(), *this);
        remembered_notification_answers(context_.get(), *this);
        webkit_web_context_register_uri_scheme(context_.get(), kLocalScheme, &GtkBackend::on_local_request, this,
                                               nullptr);
        auto* security = webkit_web_context_get_security_manager(context_.get());
        // Secure makes WebKit treat the scheme as it does https where a page needs a secure
        // context; CORS-enabled lets cross-origin requests to it be made under the CORS rules
        // instead of being refused for their scheme.
        webkit_security_manager_register_uri_scheme_as_secure(security, kLocalScheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalScheme);

        GList* icons = nullptr;
        for (const auto image : window_icon_images()) {
            GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
            // An image that cannot be decoded is left out and the others still count; start() does
            // not fail for an icon.
            if (!loader || !gdk_pixbuf_loader_write(loader.get(), image.data(), image.size(), nullptr) ||
                !gdk_pixbuf_loader_close(loader.get(), nullptr)) {
                continue;
            }
            // The loader owns the pixbuf and is released at the end of each turn, so the list
            // takes a reference of its own. GTK takes its own references in the call below, and
            // the list gives its ones back right after.
            if (auto* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get()))
                icons = g_list_append(icons, g_object_ref(pixbuf));
        }
        gtk_window_set_default_icon_list(icons);
        g_list_free_full(icons, g_object_unref);
        return {};
    }

    std::expected<void, std::string> create_window(const manifest::WindowSpec& spec) override {
        // Held on the heap from the start because its address goes into signal handlers below;
        // moving the unique_ptr into windows_ at the end leaves that address as it is.
        auto entry = std::make_unique<WindowEntry>();
        entry->host = this;
        entry->label = spec.label;
        entry->zoom_keys = spec.zoom_hotkeys_enabled;

        auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_window_set_title(window, spec.title.c_str());
        gtk_window_set_default_size(window, static_cast<int>(spec.width), static_cast<int>(spec.height));
        gtk_window_set_resizable(window, spec.resizable);
        GdkGeometry hints{};
        int mask = 0;
        // A limit given for one side only still sets the hint, so the other side gets a value that
        // does not bind: a minimum width of 640 alone becomes 640 by 0, a maximum width of 1200
        // alone becomes 1200 by G_MAXSHORT (32767). Both limits go through one struct and one
        // call, since a second call would replace the hints of the first.
        if (spec.min_width || spec.min_height) {
            hints.min_width = static_cast<int>(spec.min_width.value_or(0));
            hints.min_height = static_cast<int>(spec.min_height.value_or(0));
            mask |= GDK_HINT_MIN_SIZE;
        }
        if (spec.max_width || spec.max_height) {
            hints.max_width = static_cast<int>(spec.max_width.value_or(G_MAXSHORT));
            hints.max_height = static_cast<int>(spec.max_height.value_or(G_MAXSHORT));
            mask |= GDK_HINT_MAX_SIZE;
        }
        if (mask) gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
        if (spec.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        // A position needs both coordinates; with only one of them given the window is placed as
        // if there were none.
        if (spec.x && spec.y) gtk_window_move(window, static_cast<int>(*spec.x), static_cast<int>(*spec.y));
        gtk_window_set_decorated(window, spec.decorations);
        gtk_window_set_keep_above(window, spec.always_on_top);
        gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);

        // Handler, scripts and filter are put in the content manager before the first load, so
        // they are in place for the window's first document. The handler is registered in world_
        // and cannot be reached from the page's own scripts.
        entry->content.reset(webkit_user_content_manager_new());
        auto* content = entry->content.get();
        webkit_user_content_manager_register_script_message_handler_with_reply(
            content, std::string(kBridgeHandlerName).c_str(), world_.c_str());
        // The part after "::" is the handler's name written out, so it has to stay equal to
        // kBridgeHandlerName; with another name the signal would not reach on_bridge_call().
        g_signal_connect(content, "script-message-with-reply-received::vantil", G_CALLBACK(&GtkBackend::on_bridge_call),
                         entry.get());
        // Two halves of the bridge: the first runs in the page's own world and is not given the
        // key, the second runs in world_ and is.
        add_script(content, page_bridge_script(), nullptr);
        add_script(content, isolated_bridge_script(key_), world_.c_str());
        tell_refused_ports(*entry, world_);
        if (top_frame_filter_) webkit_user_content_manager_add_filter(content, top_frame_filter_.get());

        // Context and content manager can only be given while the view is being constructed, hence
        // g_object_new with properties instead of setters afterwards.
        entry->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                                   "user-content-manager", content, nullptr));
        g_signal_connect(entry->view, "load-failed-with-tls-errors", G_CALLBACK(&GtkBackend::on_tls_errors),
                         entry.get());
        // Has to be set before fill_window(), which packs the bars and the view into it and
        // connects its signals.
        entry->window = GTK_WIDGET(window);
        fill_window(*entry);
        show_failure_pages(*entry);
        ask_for_permissions(*entry);

        const std::string url =
            spec.url_is_external ? spec.url : std::string(kLocalScheme) + "://" + kLocalHost + spec.url;
        webkit_web_view_load_uri(entry->view, url.c_str());
        if (spec.visible) gtk_widget_show_all(entry->window);
        // Told once, in the first window: windows_ is still empty here because the entry is added
        // further down. Moving that push above this test would silence the notice.
        if (!data_writable_ && windows_.empty()) {
            show_notice(entry->notice, "Sign-ins and saved data will not be kept: " + data_folder_.string() +
                                           " cannot be written (read-only or full).");
        }
        if (spec.focus) gtk_window_present(window);
        windows_.push_back(std::move(entry));
        return {};
    }

    // Main windows only: two of them and a popup count as 2. on_window_destroyed() ends the loop
    // when this reaches 0, so a popup does not keep the program running.
    std::size_t window_count() const override {
        return static_cast<std::size_t>(std::ranges::count(windows_, false, &WindowEntry::secondary));
    }

    int run_event_loop() override {
        // With no window there would be no "destroy" to end the loop, so it is not entered.
        // Otherwise this blocks until gtk_main_quit(), and the result is 0 unless request_exit()
        // stored another code.
        if (windows_.empty()) return 0;
        loop_running_ = true;
        gtk_main();
        loop_running_ = false;
        return exit_code_;
    }

    // Can be called from any thread. False means the loop is not running and nothing was queued,
    // so the caller has to end the program in its own way; true means the request was handed over,
    // not that the loop has already ended.
    bool request_exit(int code) override {
        if (!loop_running_) return false;
        // The loop is ended from its own thread.
        struct Request {
            GtkBackend* backend;
            int code;
        };
        auto* request = new Request{this, code};
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_HIGH,
            [](gpointer data) -> gboolean {
                auto* r = static_cast<Request*>(data);
                // The code is stored before the loop is told to quit, because run_event_loop()
                // reads it as soon as gtk_main() returns. The loop may have ended between the
                // caller's test and this call, so the state is looked at again.
                r->backend->exit_code_ = r->code;
                if (r->backend->loop_running_ && gtk_main_level() > 0) gtk_main_quit();
                return G_SOURCE_REMOVE;
            },
            request, [](gpointer data) { delete static_cast<Request*>(data); });
        return true;
    }

    void cleanup() override {
        if (on_main_thread()) {
            release();
            return;
        }
        // GTK objects belong to the main thread: hand the work over and wait for it, unless
        // the main thread is not turning its loop.
        struct Job {
            GtkBackend* backend;
            std::mutex mutex;
            std::condition_variable done_cv;
            bool done = false;
        };
        // Shared between the waiting thread and the queued call. The wait below can give up while
        // the call is still queued, so the call holds a reference of its own, in `ref`, and mutex
        // and condition live until the later of the two is finished with them.
        auto job = std::make_shared<Job>();
        job->backend = this;
        auto* ref = new std::shared_ptr<Job>(job);
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_HIGH,
            [](gpointer data) -> gboolean {
                auto& j = *static_cast<std::shared_ptr<Job>*>(data);
                j->backend->release();
                // Locked only after release() is done, so the waiter is not held on the mutex
                // during the work. `done` is set under the lock, and the waiter tests it before
                // sleeping, so a release that finishes early is not missed.
                std::lock_guard lock(j->mutex);
                j->done = true;
                j->done_cv.notify_all();
                return G_SOURCE_REMOVE;
            },
            ref, [](gpointer data) { delete static_cast<std::shared_ptr<Job>*>(data); });
        std::unique_lock lock(job->mutex);
        // Five seconds at most: a main thread that is stuck or no longer turns its loop does not
        // hold the caller for good.
        job->done_cv.wait_for(lock, std::chrono::seconds(5), [&] { return job->done; });
    }

    bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

    std::string local_origin() const override { return std::string(kLocalScheme) + "://" + kLocalHost; }

    // Answers the title and inner size commands; another command or an unknown label comes back as
    // an error text. The size is in GTK's logical pixels with the scale beside it: a view 800 wide
    // at scaleFactor 2 covers 1600 device pixels.
    std::expected<nlohmann::json, std::string> window_command(std::string_view label, std::string_view command,
                                                              const nlohmann::json&) override {
        const auto it = std::ranges::find(windows_, label, [](const auto& e) { return std::string_view(e->label); });
        if (it == windows_.end()) return std::unexpected("no window \"" + std::string(label) + "\"");
        const auto& entry = **it;
        if (command == manifest::commands::kWindowTitle) {
            const char* title = gtk_window_get_title(GTK_WINDOW(entry.window));
            return nlohmann::json(title ? title : "");
        }
        if (command == manifest::commands::kWindowInnerSize) {
            auto* widget = GTK_WIDGET(entry.view);
            const int scale = gtk_widget_get_scale_factor(widget);
            return nlohmann::json{{"width", gtk_widget_get_allocated_width(widget)},
                                  {"height", gtk_widget_get_allocated_height(widget)},
                                  {"scaleFactor", scale}};
        }
        return std::unexpected("command " + std::string(command) + " not found");
    }

    // This and the accessors below look up main windows by label and give null for an unknown one.
    // The pointers are borrowed and hold only until the window is destroyed.
    WebKitWebView* web_view(std::string_view label) const {
        const auto* entry = find(label);
        return entry ? entry->view : nullptr;
    }
    GtkWindow* window(std::string_view label) const {
        const auto* entry = find(label);
        return entry ? GTK_WINDOW(entry->window) : nullptr;
    }
    std::vector<WebKitWebView*> secondary_views() const {
        std::vector<WebKitWebView*> views;
        for (const auto& e : windows_) {
            // A popup is in windows_ from create_popup() on but stays hidden until show_popup();
            // the visibility test leaves out those not yet shown.
            if (e->secondary && e->window && gtk_widget_get_visible(e->window)) views.push_back(e->view);
        }
        return views;
    }
    GtkWidget* notice_bar(std::string_view label) const {
        const auto* entry = find(label);
        return entry ? entry->notice : nullptr;
    }
    GtkWidget* find_bar(std::string_view label) const {
        const auto* entry = find(label);
        return entry ? entry->find_bar : nullptr;
    }

    // WindowHost
    const LinkRule& link_rule() const override { return rule_; }

    bool open_in_system(const std::string& url, WindowEntry* from) override {
        // When no program took the address, the notice goes to the window that asked or, if there
        // is none or its widget is already gone, to the first main window. With no window left
        // nothing is shown, and the result is still false.
        if (opener_(url)) return true;
        if (!from || !from->window) from = first_main_window();
        if (from) show_notice(from->notice, no_program_notice(url));
        return false;
    }

    WindowEntry& create_popup(WindowEntry& opener) override {
        auto entry = std::make_unique<WindowEntry>();
        entry->host = this;
        entry->secondary = true;
        entry->opener = &opener;
        entry->zoom_keys = opener.zoom_keys;
        // A content manager of its own: the bridge's scripts and handler are not in it.
        entry->content.reset(webkit_user_content_manager_new());
        // A related view takes over the opener's web context, which is why none is passed here as
        // in create_window().
        entry->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener.view,
                                                   "user-content-manager", entry->content.get(), nullptr));
        entry->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_transient_for(GTK_WINDOW(entry->window), GTK_WINDOW(opener.window));
        // The opener's title stands in until the page has one of its own; the handler below then
        // follows the page and passes over an empty title, so the bar does not go blank between
        // loads.
        if (const char* title = gtk_window_get_title(GTK_WINDOW(opener.window)))
            gtk_window_set_title(GTK_WINDOW(entry->window), title);
        g_signal_connect(entry->view, "notify::title", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer w) {
                             const char* title = webkit_web_view_get_title(view);
                             if (title && *title) gtk_window_set_title(GTK_WINDOW(w), title);
                         }),
                         entry->window);
        fill_window(*entry);
        windows_.push_back(std::move(entry));
        // The reference stays good while windows_ grows, since the vector holds pointers and not
        // the entries themselves. The window is not shown yet; that is left to show_popup().
        return *windows_.back();
    }

    void show_popup(WindowEntry& popup) override {
        GdkRectangle geometry{};
        webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(popup.view), &geometry);
        // The page's wish counts only when both sides are given: 400 by 0 is taken as no wish and
        // opens at 800 by 600.
        const bool sized = geometry.width > 0 && geometry.height > 0;
        gtk_window_set_default_size(GTK_WINDOW(popup.window), sized ? geometry.width : 800,
                                    sized ? geometry.height : 600);
        gtk_widget_show_all(popup.window);
        gtk_window_present(GTK_WINDOW(popup.window));
    }

    void destroy_window(WindowEntry& entry) override {
        // Secondary windows go with their opener, before it.
        std::vector<WindowEntry*> children;
        for (const auto& e : windows_) {
            if (e->opener == &entry) children.push_back(e.get());
        }
        for (auto* child : children) destroy_window(*child);
        // Outside release(), this emits "destroy", and on_window_destroyed() then frees the entry.
        // Neither this method nor its caller may touch `entry` afterwards.
        if (entry.window) gtk_widget_destroy(entry.window);
    }

    // For callers that still stand in a handler of the window: it goes in a later turn of the
    // loop. The view is kept instead of the entry, as the window may have gone by then; entry_of()
    // then finds nothing and the call does nothing.
    void destroy_window_later(WindowEntry& entry) override {
        struct Later {
            GtkBackend* backend;
            WebKitWebView* view;
        };
        const guint id = g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer d) -> gboolean {
                auto* later = static_cast<Later*>(d);
                // The id leaves the list before the window goes: this source ends with the call,
                // and release() may only remove sources that still exist.
                std::erase(later->backend->later_, g_source_get_id(g_main_current_source()));
                if (auto* e = later->backend->entry_of(later->view)) later->backend->destroy_window(*e);
                return G_SOURCE_REMOVE;
            },
            new Later{this, entry.view}, [](gpointer d) { delete static_cast<Later*>(d); });
        later_.push_back(id);
    }

    WindowEntry* entry_of(WebKitWebView* view) override {
        const auto it = std::ranges::find(windows_, view, &WindowEntry::view);
        return it == windows_.end() ? nullptr : it->get();
    }

    WindowEntry* first_main_window() override {
        // windows_ keeps the order of creation, so this is the oldest main window still open.
        const auto it = std::ranges::find(windows_, false, &WindowEntry::secondary);
        return it == windows_.end() ? nullptr : it->get();
    }

    PermissionStore& permissions() override { return permissions_; }
    ZoomLevelStore& zoom_levels() override { return zoom_levels_; }
    WebKitUserContentFilter* top_frame_filter() const override { return top_frame_filter_.get(); }
    const std::string& script_world() const override { return world_; }

  private:
    // A null world means the page's own. The script runs in each frame at the document's start;
    // the manager keeps its own reference, so the one from the constructor is given back.
    static void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
        auto* script = world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                                nullptr, nullptr)
                             : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }

    const WindowEntry* find(std::string_view label) const {
        // Popups are passed over, as they are given no label; an empty label therefore does not
        // find one by accident.
        const auto it = std::ranges::find_if(
            windows_, [&](const auto& e) { return !e->secondary && std::string_view(e->label) == label; });
        return it == windows_.end() ? nullptr : it->get();
    }

    // The window's inside: the notice bar and the find bar above the web view; and what every
    // window does.
    void fill_window(WindowEntry& entry) {
        // Needs entry.window, entry.view and entry.content to be set. The bars are packed at their
        // natural height and the view takes the rest.
        auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        entry.notice = make_notice_bar();
        gtk_box_pack_start(GTK_BOX(box), entry.notice, FALSE, FALSE, 0);
        entry.find_bar = make_find_bar(entry);
        gtk_box_pack_start(GTK_BOX(box), entry.find_bar, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(entry.view), TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(entry.window), box);
        g_signal_connect(entry.window, "destroy", G_CALLBACK(&GtkBackend::on_window_destroyed), &entry);
        g_signal_connect(entry.window, "delete-event", G_CALLBACK(&GtkBackend::on_delete), &entry);
        watch_frame_input(entry, world_);
        // Connected ahead of apply_link_rule(): handlers run in the order they were connected, and
        // the link rule may stop a navigation's signal before later ones see it.
        hold_page_downloads(entry);
        apply_link_rule(entry);
        bind_history_keys(entry);
        if (entry.zoom_keys) bind_zoom_keys(entry);
    }

    // Closing asks the page first, which may ask the user about unsaved work; the web view
    // then emits "close", and the window goes. A page that no longer answers is not waited for.
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        auto& entry = *static_cast<WindowEntry*>(data);
        // Both ways return TRUE, which keeps GTK from destroying the window by itself. In the
        // first the window stays until the page agrees; in the second destroy_window() has already
        // freed the entry, so nothing may read it after that call.
        if (entry.view && webkit_web_view_get_is_web_process_responsive(entry.view)) {
            webkit_web_view_try_close(entry.view);
            return TRUE;
        }
        entry.host->destroy_window(entry);
        return TRUE;
    }

    void release() {
        // Runs once, however often cleanup() is called. While releasing_ is set,
        // on_window_destroyed() only clears the widget pointer, so the loops below can walk
        // windows_ without entries leaving it and gtk_main_quit() is not called from there.
        if (released_) return;
        released_ = true;
        releasing_ = true;
        // The queued destructions point at this backend and its windows, so they are cancelled
        // before either goes.
        for (const guint id : later_) g_source_remove(id);
        later_.clear();
        downloads_.reset();
        // Secondary windows first: they hold their openers' views.
        for (auto& entry : windows_) {
            if (entry->secondary && entry->window) gtk_widget_destroy(entry->window);
        }
        for (auto& entry : windows_) {
            if (!entry->secondary && entry->window) gtk_widget_destroy(entry->window);
        }
        windows_.clear();
        context_.reset();
        app_.reset();
        releasing_ = false;
    }

    static void on_local_request(WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<GtkBackend*>(data);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        const char* path = webkit_uri_scheme_request_get_path(request);
        std::optional<std::vector<unsigned char>> body;
        if (self->app_ && host_of(uri ? uri : "") == kLocalHost)
            body = self->app_->manifest().assets.get(path ? path : "/");
        if (!body) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        // g_bytes_new() copies the body, so the stream can be read after this function has
        // returned and `body` is gone.
        GBytes* bytes = g_bytes_new(body->data(), body->size());
        GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
        g_bytes_unref(bytes);
        webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(body->size()), "text/html");
    }

    static gboolean on_bridge_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer data) {
        // A signal handler of the page's message: nothing may leave it as an exception.
        try {
            return answer_bridge_call(*static_cast<WindowEntry*>(data), value, reply);
        } catch (const std::exception&) {
            // A fixed text, so what the exception says does not reach the page. Errors that
            // dispatch() returns as a result do go to it in their own words.
            webkit_script_message_reply_return_error_message(reply, "command failed");
            return TRUE;
        }
    }

    static gboolean answer_bridge_call(WindowEntry& entry, JSCValue* value, WebKitScriptMessageReply* reply) {
        auto* self = static_cast<GtkBackend*>(entry.host);
        // A value that is not a string is handled as empty text instead of being converted.
        // g_free() accepts the null this leaves.
        char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
        const auto page = parse_page_json(text ? text : "");
        g_free(text);
        const auto& message = page.value;
        const auto refuse = [&](const char* why) {
            webkit_script_message_reply_return_error_message(reply, why);
            return TRUE;
        };
        // Refusals up to dispatch() share one text, so the answer does not tell which part was
        // missing or whether the key was the wrong one.
        if (!self->app_ || !message.is_object() || page.too_deep) return refuse(kMalformedCall);
        const auto key = message.find("key");
        const auto url = message.find("url");
        const auto command = message.find("command");
        // The order within the test matters: get_ref() throws on anything but a string, so the
        // type is checked before the key is read.
        if (key == message.end() || !key->is_string() || !equal_keys(key->get_ref<const std::string&>(), self->key_) ||
            url == message.end() || !url->is_string() || command == message.end() || !command->is_string()) {
            return refuse(kMalformedCall);
        }
        BridgeCall call;
        call.command = command->get<std::string>();
        call.args = message.value("args", nlohmann::json::object());
        call.frame_url = url->get<std::string>();
        // The labels come from the entry the message arrived at and not from the message, so a
        // page cannot speak for another window. The frame's url, by contrast, is what the script
        // reported.
        call.window_label = entry.label;
        call.webview_label = entry.label;
        const auto result = dispatch(*self->app_, call);
        if (!result) return refuse(result.error().c_str());
        // The result goes back as one string holding the reply's text. The reply keeps what it
        // needs of the value, so the reference made here is dropped below.
        JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), reply_text(*result).c_str());
        webkit_script_message_reply_return_value(reply, answer);
        g_object_unref(answer);
        return TRUE;
    }

    static gboolean on_tls_errors(WebKitWebView* view, gchar* failing_uri, GTlsCertificate* certificate,
                                  GTlsCertificateFlags, gpointer data) {
        auto& entry = *static_cast<WindowEntry*>(data);
        auto* self = static_cast<GtkBackend*>(entry.host);
        // Refused unless trusted below; the page of ours then says why.
        entry.certificate_refused_url = failing_uri ? failing_uri : "";
        // Only builds that compile in a demo CA get here with something to trust, and only for
        // the host of the window's own address.
        if (self->options_.extra_trust_anchor.empty() || !self->app_) return FALSE;
        const auto* spec = self->app_->manifest().window(entry.label);
        const std::string host = host_of(failing_uri ? failing_uri : "");
        // An empty host is refused first: two addresses that do not parse would both give "" and
        // compare as equal.
        if (!spec || host.empty() || host != host_of(spec->url)) return FALSE;
        GError* error = nullptr;
        GObjectPtr<GTlsCertificate> anchor(
            g_tls_certificate_new_from_file(self->options_.extra_trust_anchor.c_str(), &error));
        if (!anchor) {
            g_clear_error(&error);
            return FALSE;
        }
        GObjectPtr<GSocketConnectable> identity(g_network_address_new(host.c_str(), 443));
        // Checked against the anchor alone and for this host's name; a single flag, such as a
        // wrong name or an expired date, is enough to refuse.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        const auto flags = g_tls_certificate_verify(certificate, identity.get(), anchor.get());
        G_GNUC_END_IGNORE_DEPRECATIONS
        if (flags != 0) return FALSE;
        entry.certificate_refused_url.clear();
        // The exception holds for this certificate on this host, in the context that the windows
        // share. The failed load does not resume by itself, so the address is loaded again.
        webkit_web_context_allow_tls_certificate_for_host(self->context_.get(), certificate, host.c_str());
        webkit_web_view_load_uri(view, failing_uri);
        return TRUE;
    }

    static void on_window_destroyed(GtkWidget*, gpointer data) {
        auto* entry = static_cast<WindowEntry*>(data);
        auto* self = static_cast<GtkBackend*>(entry->host);
        // Cleared before anything else, so code that runs during the rest of the teardown sees
        // that the widget is gone and does not destroy it twice.
        entry->window = nullptr;
        if (self->releasing_) return;
        // However the window went, what it opened goes too.
        std::vector<WindowEntry*> children;
        for (const auto& e : self->windows_) {
            if (e->opener == entry) children.push_back(e.get());
        }
        for (auto* child : children) self->destroy_window(*child);
        // Frees the entry, so it is not used below. Closing a sole main window with one popup: the
        // popup's own call comes first and still counts 1 main window, then this entry goes, the
        // count is 0 and the loop ends.
        std::erase_if(self->windows_, [&](const auto& e) { return e.get() == entry; });
        if (self->window_count() == 0 && gtk_main_level() > 0) gtk_main_quit();
    }

    ShellOptions options_;
    std::string key_;
    std::string world_;
    std::thread::id main_thread_;
    std::optional<AppHandle> app_;
    GObjectPtr<WebKitWebContext> context_;
    std::optional<DownloadWatch> downloads_;  // after the context: goes before it
    ContentFilterPtr top_frame_filter_;
    bool data_writable_ = true;
    std::filesystem::path data_folder_;
    // Owns main windows and popups alike, in order of creation. Entries leave through
    // on_window_destroyed() or, at the end, release().
    std::vector<std::unique_ptr<WindowEntry>> windows_;
    LinkRule rule_;
    SystemOpener opener_;
    PermissionStore permissions_;
    ZoomLevelStore zoom_levels_;
    // Ids of destructions queued by destroy_window_later() and not yet run.
    std::vector<guint> later_;
    // Atomic because request_exit() may read it from another thread while the main thread enters
    // or leaves the loop.
    std::atomic<bool> loop_running_{false};
    std::atomic<int> exit_code_{0};
    bool released_ = false;
    bool releasing_ = false;

    friend WebKitWebView* web_view_of(const AppHandle&, std::string_view);
    friend GtkWindow* window_of(const AppHandle&, std::string_view);
    friend std::vector<WebKitWebView*> secondary_views_of(const AppHandle&);
    friend GtkWidget* notice_bar_of(const AppHandle&, std::string_view);
    friend GtkWidget* find_bar_of(const AppHandle&, std::string_view);
};

// The functions from here on reach into a running app's backend. They give null, or an empty list,
// when the app has no backend or one of another kind, as the cast then yields null.
WebKitWebView* web_view_of(const AppHandle& app, std::string_view label) {
    auto* backend = dynamic_cast<GtkBackend*>(app.state().backend.get());
    return backend ? backend->web_view(label) : nullptr;
}

GtkWindow* window_of(const AppHandle& app, std::string_view label) {
    auto* backend = dynamic_cast<GtkBackend*>(app.state().backend.get());
    return backend ? backend->window(label) : nullptr;
}

std::vector<WebKitWebView*> secondary_views_of(const AppHandle& app) {
    auto* backend = dynamic_cast<GtkBackend*>(app.state().backend.get());
    return backend ? backend->secondary_views() : std::vector<WebKitWebView*>{};
}

GtkWidget* notice_bar_of(const AppHandle& app, std::string_view label) {
    auto* backend = dynamic_cast<GtkBackend*>(app.state().backend.get());
    return backend ? backend->notice_bar(label) : nullptr;
}

GtkWidget* find_bar_of(const AppHandle& app, std::string_view label) {
    auto* backend = dynamic_cast<GtkBackend*>(app.state().backend.get());
    return backend ? backend->find_bar(label) : nullptr;
}

}  // namespace vantil::shell::gtk

namespace vantil::shell {

// The backend comes back unstarted: start() has to succeed before create_window() is called, since
// the context, the script world and the link rule are made there.
std::unique_ptr<Backend> make_backend(const ShellOptions& options, std::string bridge_key) {
    return std::make_unique<gtk::GtkBackend>(options, std::move(bridge_key));
}

}  // namespace vantil::shell
