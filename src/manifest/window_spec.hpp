#pragma once
// The definition of one window. Sizes and positions are logical pixels; the shell scales them
// by the monitor's factor.

#include <optional>
#include <string>

namespace vantil::manifest {

struct WindowSpec {
    std::string label;
    // An absolute URL opens directly; a text beginning with "/" names a path of the local origin.
    std::string url;
    bool url_is_external = true;
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<double> x;  // applied only together with y
    std::optional<double> y;
    bool center = false;
    bool create = true;

    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool shadow = true;
    bool transparent = false;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool maximized = false;
    bool fullscreen = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
    bool content_protected = false;
    bool visible_on_all_workspaces = false;
    bool drag_drop_enabled = true;
    bool zoom_hotkeys_enabled = false;
    bool incognito = false;
    bool browser_extensions_enabled = false;
    bool javascript_disabled = false;
    bool use_https_scheme = false;
};

}  // namespace vantil::manifest
