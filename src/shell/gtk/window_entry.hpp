#pragma once
// One studio window as the GTK backend's parts see it, and what they may ask of the backend.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/download_hold.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/link_rule.hpp"
#include "shell/permission_store.hpp"
#include "shell/zoom_level_store.hpp"

namespace vantil::shell::gtk {

class WindowHost;

struct WindowEntry {
    WindowHost* host = nullptr;
    std::string label;       // the manifest's label; empty for a secondary window
    bool secondary = false;  // a popup: no bridge, no page of ours, closes with its opener
    bool zoom_keys = false;  // the manifest's zoomHotkeysEnabled; a popup takes its opener's
    WindowEntry* opener = nullptr;
    GtkWidget* window = nullptr;  // owned by GTK while shown
    WebKitWebView* view = nullptr;
    GtkWidget* notice = nullptr;    // the bar above the page that tells of downloads and the like
    GtkWidget* find_bar = nullptr;  // Ctrl+F's bar, between the notice bar and the page
    double zoom_scroll = 0;         // a touchpad's Ctrl+scroll short of a whole zoom step
    GObjectPtr<WebKitUserContentManager> content;

    // A secondary window, until it is shown: the address its opener asked for, and whether the
    // rule sent that address to the system instead, so that nothing loads here.
    std::string popup_url;
    bool opened_by_link = false;
    bool discarded = false;
    bool opened_by_gesture = false;  // the user's click opened it: leaving it for the browser is theirs
    bool opened_from_frame = false;  // that click was in a frame of another site
    bool sign_in_shape = false;      // asked for with window features, so other origins may show

    // Navigations that the rule may hand over once the web view tells that they were the
    // window's own (see top_frame_filter.hpp), newest last.
    struct PendingNavigation {
        std::string url;
        bool user_gesture = false;
        bool from_frame = false;  // that gesture was a press in a frame of another site
        bool post = false;
    };
    std::vector<PendingNavigation> pending;
    // The link the context menu was last opened for: "Open Link in New Window" opens it.
    std::string menu_link;
    // The user's last press went to a frame of another site (see frame_input.hpp).
    bool input_in_foreign_frame = false;

    // Loads the window's page asked for (its frames' too), newest last, and whether the user's
    // gesture asked for each: the web view does not say whether a download was the user's, but
    // every download the page starts comes from such a load.
    struct AskedLoad {
        std::string url;
        bool user_gesture = false;
    };
    std::vector<AskedLoad> asked_loads;
    // Downloads the page shown now started by itself; those held while the user is asked,
    // and the question.
    DownloadHold download_hold;
    struct HeldDownloads {
        std::vector<GObjectPtr<WebKitDownload>> list;
        HeldDownloads() = default;
        HeldDownloads(const HeldDownloads&) = delete;
        HeldDownloads& operator=(const HeldDownloads&) = delete;
        // A window that goes lets go of what it held: nothing of it is written.
        ~HeldDownloads() {
            for (const auto& download : list) webkit_download_cancel(download.get());
        }
    } held_downloads;
    GtkWidget* download_prompt = nullptr;

    // The page of ours for a failed load.
    int failed_attempts = 0;
    std::string server_error_url;  // the main document answered with a 5xx and was stopped
    int server_error_status = 0;
    std::string certificate_refused_url;
};

class WindowHost {
  public:
    virtual ~WindowHost() = default;
    [[nodiscard]] virtual const LinkRule& link_rule() const = 0;
    // Hands `url` to the system's handler; tells the user in `from` when there is none.
    // Returns whether a program took it.
    virtual bool open_in_system(const std::string& url, WindowEntry* from) = 0;
    // A hidden secondary window whose view is related to the opener's (same session).
    virtual WindowEntry& create_popup(WindowEntry& opener) = 0;
    virtual void show_popup(WindowEntry& popup) = 0;
    // Destroys the window and, first, every secondary window it opened.
    virtual void destroy_window(WindowEntry& entry) = 0;
    // The same from the main loop, once the current signal is over.
    virtual void destroy_window_later(WindowEntry& entry) = 0;
    [[nodiscard]] virtual WindowEntry* entry_of(WebKitWebView* view) = 0;
    [[nodiscard]] virtual WindowEntry* first_main_window() = 0;
    [[nodiscard]] virtual PermissionStore& permissions() = 0;
    [[nodiscard]] virtual ZoomLevelStore& zoom_levels() = 0;
    // The content rule that stops foreign top-level loads before they are sent; null when the
    // web view could not compile it.
    [[nodiscard]] virtual WebKitUserContentFilter* top_frame_filter() const = 0;
    // The script world of the studio's own scripts, which the page cannot reach.
    [[nodiscard]] virtual const std::string& script_world() const = 0;
};

}  // namespace vantil::shell::gtk
