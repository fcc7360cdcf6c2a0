#pragma once
// The per-user folders of the web view's data, and the web context that keeps its data there:
// local storage, IndexedDB, the cache and, persistent across restarts, cookies.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>

#include "shell/gtk/gobject_ptr.hpp"

namespace vantil::shell::gtk {

struct WebDataFolders {
    std::filesystem::path data;   // $XDG_DATA_HOME/<package>: storage, cookies, our permission answers
    std::filesystem::path cache;  // $XDG_CACHE_HOME/<package>
};

// The folders are those the web view has used for this package from the start, so nothing
// stored by earlier versions is lost.
[[nodiscard]] WebDataFolders web_data_folders(std::string_view package_name);

[[nodiscard]] GObjectPtr<WebKitWebContext> make_web_context(const WebDataFolders& folders);

// Whether a file can be written in the data folder now (it is not read-only, not full): the web
// view loses cookies, local storage and IndexedDB silently when it cannot.
[[nodiscard]] bool data_folder_writable(const WebDataFolders& folders);

// The user's download folder (XDG); created when missing.
[[nodiscard]] std::filesystem::path download_folder();

}  // namespace vantil::shell::gtk
