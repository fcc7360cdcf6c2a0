#include "shell/gtk/downloads.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>

#include "shell/download_name.hpp"
#include "shell/gtk/allow_prompt.hpp"
#include "shell/gtk/notice_bar.hpp"
#include "shell/gtk/web_data.hpp"

namespace vantil::shell::gtk {

namespace {

// Some versions of the web view write the download beside its destination under this suffix.
constexpr std::string_view kPartialSuffix = ".wkdownload";

struct FileId {
    ino_t inode = 0;
    dev_t device = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> file_id(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_ino, info.st_dev};
}

timespec changed_at(const struct stat& info) {
    return info.st_ctim;
}

bool not_before(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

struct DownloadState {
    // The backend's, while it lives: a download may end after the windows went.
    std::shared_ptr<WindowHost*> host_cell;
    [[nodiscard]] WindowHost* host() const { return host_cell ? *host_cell : nullptr; }
    bool user_gesture = false;      // the user's click or key started it
    bool over = false;              // it failed, was cancelled or finished
    std::string suggested;          // the page's name for it, kept while it is held
    std::filesystem::path path;     // the reserved destination
    FileId reserved;                // our empty file that holds the name
    timespec reserved_at{};         // its change time
    std::optional<FileId> written;  // the file the web view made in its place
};

bool name_taken(const std::filesystem::path& folder, std::string_view name) {
    std::error_code ec;
    const auto path = folder / std::string(name);
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec)) ||
           std::filesystem::exists(std::filesystem::symlink_status(path.string() + std::string(kPartialSuffix), ec));
}

GtkWidget* bar_for(WindowHost& host, WebKitDownload* download) {
    WindowEntry* entry = nullptr;
    if (auto* view = webkit_download_get_web_view(download)) entry = host.entry_of(view);
    if (!entry || !entry->window) entry = host.first_main_window();
    return entry ? entry->notice : nullptr;
}

std::string folder_text(const std::filesystem::path& folder) {
    const std::filesystem::path home = g_get_home_dir();
    const auto relative = folder.lexically_relative(home);
    if (!relative.empty() && *relative.begin() != "..") return "~/" + relative.string();
    return folder.string();
}

// Takes the name with an empty file of our own, so that no other download and no other
// program gets it while this one runs; the finished download replaces it.
std::optional<std::filesystem::path> reserve(const std::filesystem::path& folder, const std::string& wanted,
                                             DownloadState& state) {
    for (int tries = 0; tries < 16; ++tries) {
        const auto name = free_download_name(wanted, [&](std::string_view n) { return name_taken(folder, n); });
        if (name.empty()) return std::nullopt;
        const auto path = folder / name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // taken between the look and the claim
            return std::nullopt;
        }
        struct stat info {};
        fstat(fd, &info);
        ::close(fd);
        state.reserved = {info.st_ino, info.st_dev};
        state.reserved_at = changed_at(info);
        return path;
    }
    return std::nullopt;
}

// Removes what this download put at its name (the reservation or the partial file), and only
// that: a file someone else put there since stays.
// The web view may write through a temporary file that it renames onto the name when it
// lets go, even of a download that failed; a plain file made since the reservation under the
// name this download holds is this download's too.
void remove_own_file(const DownloadState& state) {
    struct stat info {};
    if (lstat(state.path.c_str(), &info) != 0) return;
    const FileId now{info.st_ino, info.st_dev};
    const bool made_since =
        S_ISREG(info.st_mode) && info.st_nlink == 1 && not_before(changed_at(info), state.reserved_at);
    if (now == state.reserved || now == state.written || made_since) ::unlink(state.path.c_str());
}

DownloadState* state_of(WebKitDownload* download) {
    return static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), "vantil-download"));
}

void on_created_destination(WebKitDownload* download, gchar*, gpointer) {
    if (auto* state = state_of(download)) state->written = file_id(state->path);
}

// Gives the download its place: a free name in the download folder, taken at once.
void place(WebKitDownload* download, DownloadState& state, const std::string& suggested) {
    if (!state.host()) {
        webkit_download_cancel(download);
        return;
    }
    auto& host = *state.host();
    const auto folder = download_folder();
    const auto wanted = safe_download_name(suggested);
    const auto path = reserve(folder, wanted, state);
    if (!path) {
        show_notice(bar_for(host, download), "The download of \u201c" + wanted + "\u201d could not start: " +
                                                 folder_text(folder) + " cannot take a new file.");
        webkit_download_cancel(download);
        return;
    }
    state.path = *path;
    char* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
    // The name is ours now (the empty reservation); the download may replace that file only.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    show_notice(bar_for(host, download),
                "Downloading \u201c" + path->filename().string() + "\u201d to " + folder_text(folder) + "\u2026");
}

// A download of the page that it started by itself after the user blocked that: nothing is
// written, and the bar says so, as it says of a hand-off without a click.
void refuse(WindowEntry& entry, WebKitDownload* download, const std::string& suggested) {
    show_notice(entry.notice, "The page tried to download \u201c" + safe_download_name(suggested) +
                                  "\u201d without a click; it was not downloaded.");
    webkit_download_cancel(download);
}

// The user answered (or closed the question): the held downloads go, or none of them does.
void resolve_held(WindowEntry& entry, PromptAnswer answer) {
    entry.download_prompt = nullptr;
    if (answer == PromptAnswer::None) {
        entry.download_hold.no_answer();
    } else {
        entry.download_hold.answer(answer == PromptAnswer::Allow);
    }
    auto held = std::move(entry.held_downloads.list);
    entry.held_downloads.list.clear();
    for (const auto& download : held) {
        auto* state = state_of(download.get());
        if (!state || state->over) continue;
        if (answer == PromptAnswer::Allow) {
            place(download.get(), *state, state->suggested);
        } else if (answer == PromptAnswer::Block) {
            refuse(entry, download.get(), state->suggested);
        } else {
            webkit_download_cancel(download.get());
        }
    }
}

void ask_for_downloads(WindowEntry& entry) {
    const char* page = webkit_web_view_get_uri(entry.view);
    auto origin = trusted_origin(page ? page : "");
    if (origin.empty()) origin = "this page";
    auto* where = &entry;
    entry.download_prompt = ask_allow_or_block(
        GTK_WINDOW(entry.window), "Downloads", "Allow " + origin + " to download multiple files?",
        "The page started more than one download without a click. Your answer holds until you leave the page.",
        [where](PromptAnswer answer) { resolve_held(*where, answer); });
}

// The page shown now has left: its question and what it held go with it, and the next page
// starts afresh.
void forget_page(WindowEntry& entry) {
    entry.download_hold = DownloadHold();
    if (auto* prompt = std::exchange(entry.download_prompt, nullptr)) gtk_widget_destroy(prompt);
    auto held = std::move(entry.held_downloads.list);
    entry.held_downloads.list.clear();
    for (const auto& download : held) webkit_download_cancel(download.get());
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    auto* state = state_of(download);
    if (!state) return FALSE;
    if (!state->host()) {
        webkit_download_cancel(download);
        return TRUE;
    }
    const std::string name = suggested ? suggested : "";
    WindowEntry* entry = nullptr;
    if (auto* view = webkit_download_get_web_view(download)) entry = state->host()->entry_of(view);
    // A download no window's page started is nobody's to hold.
    const auto verdict = entry && entry->window ? entry->download_hold.start(state->user_gesture) : DownloadVerdict::Go;
    switch (verdict) {
        case DownloadVerdict::Go:
            place(download, *state, name);
            break;
        case DownloadVerdict::Refuse:
            refuse(*entry, download, name);
            break;
        case DownloadVerdict::Ask:
        case DownloadVerdict::Wait:
            // Held: the web view waits for its destination, which the answer gives or not.
            state->suggested = name;
            entry->held_downloads.list.emplace_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
            if (verdict == DownloadVerdict::Ask) ask_for_downloads(*entry);
            break;
    }
    return TRUE;
}

void on_finished(WebKitDownload* download, gpointer) {
    auto* state = state_of(download);
    if (state) state->over = true;
    if (!state || state->path.empty()) return;
    if (g_object_get_data(G_OBJECT(download), "vantil-failed")) {
        // Last word of a failed download: whatever it left under its name goes.
        remove_own_file(*state);
        return;
    }
    const auto folder = state->path.parent_path();
    auto* host = state->host();
    if (!host) return;
    show_notice(bar_for(*host, download),
                "Downloaded \u201c" + state->path.filename().string() + "\u201d to " + folder_text(folder) + ".",
                "Show Folder", [host, folder] {
                    char* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
                    if (uri) host->open_in_system(uri, nullptr);
                    g_free(uri);
                });
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    g_object_set_data(G_OBJECT(download), "vantil-failed", GINT_TO_POINTER(1));
    auto* state = state_of(download);
    if (state) state->over = true;
    if (!state || state->path.empty()) return;
    remove_own_file(*state);
    std::error_code ec;
    std::filesystem::remove(state->path.string() + std::string(kPartialSuffix), ec);
    const bool cancelled =
        error && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    if (!state->host()) return;
    show_notice(bar_for(*state->host(), download),
                "The download of \u201c" + state->path.filename().string() + "\u201d " +
                    (cancelled ? std::string("was cancelled.")
                               : "failed: " + std::string(error ? error->message : "unknown error") + "."));
}

// Whether the user's gesture asked for the load the download came from; a download of no load
// asked for (or of one the list no longer holds) counts as the page's own.
bool asked_by_user(WindowEntry& entry, const std::string& url) {
    auto& loads = entry.asked_loads;
    const auto it = std::find_if(loads.rbegin(), loads.rend(), [&](const auto& load) { return load.url == url; });
    if (it == loads.rend()) return false;
    const bool gesture = it->user_gesture;
    loads.erase(std::next(it).base());
    return gesture;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* state = new DownloadState;
    state->host_cell = *static_cast<std::shared_ptr<WindowHost*>*>(data);
    auto* host = state->host();
    g_object_set_data_full(G_OBJECT(download), "vantil-download", state,
                           [](gpointer p) { delete static_cast<DownloadState*>(p); });
    auto* view = webkit_download_get_web_view(download);
    auto* entry = view ? host->entry_of(view) : nullptr;
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (entry && uri) state->user_gesture = asked_by_user(*entry, uri);
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "created-destination", G_CALLBACK(on_created_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

constexpr std::size_t kAskedLoadsKept = 32;

void remember_load(WindowEntry& entry, const std::string& url, bool gesture) {
    if (entry.asked_loads.size() >= kAskedLoadsKept) entry.asked_loads.erase(entry.asked_loads.begin());
    entry.asked_loads.push_back({url, gesture});
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri) remember_load(*static_cast<WindowEntry*>(data), uri, webkit_navigation_action_is_user_gesture(action));
    // Only noted: the link rule decides.
    return FALSE;
}

// The context menu's download items are the user's own request.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    for (const char* uri : {webkit_hit_test_result_get_link_uri(hit), webkit_hit_test_result_get_image_uri(hit),
                            webkit_hit_test_result_get_media_uri(hit)}) {
        if (uri) remember_load(entry, uri, true);
    }
    return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) forget_page(*static_cast<WindowEntry*>(data));
}

}  // namespace

DownloadWatch::DownloadWatch(WebKitWebContext* context, WindowHost& host)
    : context_(context), host_(std::make_shared<WindowHost*>(&host)) {
    signal_ = g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &host_);
}

DownloadWatch::~DownloadWatch() {
    *host_ = nullptr;
    g_signal_handler_disconnect(context_, signal_);
}

void hold_page_downloads(WindowEntry& entry) {
    g_signal_connect(entry.view, "decide-policy", G_CALLBACK(on_decide_policy), &entry);
    g_signal_connect(entry.view, "context-menu", G_CALLBACK(on_context_menu), &entry);
    g_signal_connect(entry.view, "load-changed", G_CALLBACK(on_load_changed), &entry);
}

}  // namespace vantil::shell::gtk
