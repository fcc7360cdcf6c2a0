// A test build of the studio that reports, once its start-up hook has run, how many times the
// hook ran and whether its window carries its icons (Wine answers WM_GETICON only to the
// window's own process).

#include <windows.h>

#include <cstdio>

#include "app/process_entry.hpp"
#include "app/studio.hpp"

namespace {

BOOL CALLBACK report_icons(HWND hwnd, LPARAM) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (lstrcmpW(name, L"VantilStudioWindow") != 0) return TRUE;
    std::printf("big-icon=%d small-icon=%d\n", SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0) != 0,
                SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0) != 0);
    return FALSE;
}

}  // namespace

int main() {
    static int calls = 0;
    vantil::app::StudioProbe probe;
    probe.after_startup_hook = [](const vantil::shell::AppHandle& app) {
        ++calls;
        std::printf("startup-hook calls=%d windows=%zu\n", calls, app.window_count());
        const auto& icon = app.manifest().default_window_icon;
        std::printf("default-icon=%ux%u\n", icon ? icon->width : 0u, icon ? icon->height : 0u);
        EnumThreadWindows(GetCurrentThreadId(), &report_icons, 0);
        std::fflush(stdout);
    };
    return vantil::app::run_process([&] { vantil::app::run_studio(vantil::manifest::compiled_build_values(), probe); });
}
