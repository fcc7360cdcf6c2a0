/*
 * Opens an address with the desktop's default application through GIO; a failure yields false and
 * its error details are dropped.
 */
#include "shell/gtk/system_open.hpp"

#include <gio/gio.h>

namespace vantil::shell::gtk {

SystemOpener desktop_opener() {
    return [](const std::string& url) {
        GError* error = nullptr;
        const bool ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
        g_clear_error(&error);
        return ok;
    };
}

}  // namespace vantil::shell::gtk
