#include "shell/gtk/web_data.hpp"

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
