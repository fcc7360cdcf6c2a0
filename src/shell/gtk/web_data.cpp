#include "shell/gtk/web_data.hpp"

#include <cstdio>
#include <system_error>

namespace vantil::shell::gtk {

WebDataFolders web_data_folders(std::string_view package_name) {
    const std::string name(package_name.empty() ? std::string_view("vantil-studio") : package_name);
    return {std::filesystem::path(g_get_user_data_dir()) / name, std::filesystem::path(g_get_user_cache_dir()) / name};
}

GObjectPtr<WebKitWebContext> make_web_context(const WebDataFolders& folders) {
    std::error_code ec;
    std::filesystem::create_directories(folders.data, ec);
    GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", folders.data.c_str(), "base-cache-directory", folders.cache.c_str(), nullptr));
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager.get()));
    // Without a file the web view keeps cookies in memory only, and every sign-in ends with the
    // process.
    const auto cookies = folders.data / "cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return context;
}

bool data_folder_writable(const WebDataFolders& folders) {
    std::error_code ec;
    std::filesystem::create_directories(folders.data, ec);
    // A real write of a little data, so that a full disk shows as well as a read-only folder.
    const auto probe = folders.data / ".write-check";
    bool written = false;
    if (FILE* file = std::fopen(probe.c_str(), "wb")) {
        const char block[4096] = {};
        written = std::fwrite(block, 1, sizeof block, file) == sizeof block;
        written = std::fflush(file) == 0 && written;
        written = std::fclose(file) == 0 && written;
    }
    std::filesystem::remove(probe, ec);
    return written;
}

std::filesystem::path download_folder() {
    std::filesystem::path folder;
    if (const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); xdg && *xdg) {
        folder = xdg;
    } else {
        // The folder xdg-user-dirs would have made.
        folder = std::filesystem::path(g_get_home_dir()) / "Downloads";
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

}  // namespace vantil::shell::gtk
