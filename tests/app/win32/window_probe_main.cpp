// A test build of the studio that reports, once its start-up hook has run, how many times the
// hook ran, whether its window carries its icons (Wine answers WM_GETICON only to the window's
// own process) and which of the libraries that nothing before the window needs were loaded when
// the window was first shown.

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/process_entry.hpp"
#include "app/studio.hpp"

namespace {

// The delay-loaded DLLs (the update task's HTTPS client, COM and the shell): loaded once the
// window is on screen.
constexpr const wchar_t* kAfterWindow[] = {VANTIL_DELAY_LOADED_DLLS};
bool shown = false;
std::string loaded_when_shown;

bool is_studio_window(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return lstrcmpW(name, L"VantilStudioWindow") == 0;
}

LRESULT CALLBACK watch_first_show(int code, WPARAM wparam, LPARAM lparam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (code == HC_ACTION && !shown && sent->message == WM_SHOWWINDOW && sent->wParam && is_studio_window(sent->hwnd)) {
        shown = true;
        for (const wchar_t* dll : kAfterWindow) {
            if (!GetModuleHandleW(dll)) continue;
            if (!loaded_when_shown.empty()) loaded_when_shown += ' ';
            for (const wchar_t* c = dll; *c; ++c) loaded_when_shown += static_cast<char>(*c);
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

BOOL CALLBACK report_icons(HWND hwnd, LPARAM) {
    if (!is_studio_window(hwnd)) return TRUE;
    std::printf("big-icon=%d small-icon=%d\n", SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0) != 0,
                SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0) != 0);
    return FALSE;
}

}  // namespace

int main() {
    // Sees the messages sent to this thread's windows, before the studio's own code runs.
    SetWindowsHookExW(WH_CALLWNDPROC, &watch_first_show, nullptr, GetCurrentThreadId());
    static int calls = 0;
    vantil::app::StudioProbe probe;
    probe.after_startup_hook = [](const vantil::shell::AppHandle& app) {
        ++calls;
        std::printf("startup-hook calls=%d windows=%zu\n", calls, app.window_count());
        const auto& icon = app.manifest().default_window_icon;
        std::printf("default-icon=%ux%u\n", icon ? icon->width : 0u, icon ? icon->height : 0u);
        EnumThreadWindows(GetCurrentThreadId(), &report_icons, 0);
        std::printf("shown=%d loaded-when-shown=%s\n", shown ? 1 : 0,
                    loaded_when_shown.empty() ? "none" : loaded_when_shown.c_str());
        std::fflush(stdout);
    };
    return vantil::app::run_process([&] { vantil::app::run_studio(vantil::manifest::compiled_build_values(), probe); });
}
