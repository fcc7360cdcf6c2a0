#include "shell/gtk/downloads.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <system_error>

#include "shell/download_name.hpp"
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
    WindowHost* host = nullptr;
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

void on_created_destination(WebKitDownload* download, gchar*, gpointer) {
    if (auto* state = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), "vantil-download")))
        state->written = file_id(state->path);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto& host = *static_cast<WindowHost*>(data);
    auto* state = new DownloadState;
    state->host = &host;
    g_object_set_data_full(G_OBJECT(download), "vantil-download", state,
                           [](gpointer p) { delete static_cast<DownloadState*>(p); });
    const auto folder = download_folder();
    const auto wanted = safe_download_name(suggested ? suggested : "");
    const auto path = reserve(folder, wanted, *state);
    if (!path) {
        show_notice(bar_for(host, download), "The download of \u201c" + wanted + "\u201d could not start: " +
                                                 folder_text(folder) + " cannot take a new file.");
        webkit_download_cancel(download);
        return TRUE;
    }
    state->path = *path;
    char* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
    // The name is ours now (the empty reservation); the download may replace that file only.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    show_notice(bar_for(host, download),
                "Downloading \u201c" + path->filename().string() + "\u201d to " + folder_text(folder) + "\u2026");
    return TRUE;
}

void on_finished(WebKitDownload* download, gpointer) {
    auto* state = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), "vantil-download"));
    if (!state || state->path.empty()) return;
    if (g_object_get_data(G_OBJECT(download), "vantil-failed")) {
        // Last word of a failed download: whatever it left under its name goes.
        remove_own_file(*state);
        return;
    }
    const auto folder = state->path.parent_path();
    auto* host = state->host;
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
    auto* state = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), "vantil-download"));
    if (!state || state->path.empty()) return;
    remove_own_file(*state);
    std::error_code ec;
    std::filesystem::remove(state->path.string() + std::string(kPartialSuffix), ec);
    const bool cancelled =
        error && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    show_notice(bar_for(*state->host, download),
                "The download of \u201c" + state->path.filename().string() + "\u201d " +
                    (cancelled ? std::string("was cancelled.")
                               : "failed: " + std::string(error ? error->message : "unknown error") + "."));
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
    g_signal_connect(download, "created-destination", G_CALLBACK(on_created_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void watch_downloads(WebKitWebContext* context, WindowHost& host) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &host);
}

}  // namespace vantil::shell::gtk
