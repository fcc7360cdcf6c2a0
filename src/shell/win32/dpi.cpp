/*
 * Chooses the process's DPI awareness and answers DPI, frame and font questions, trying newer
 * system functions before older ones. Functions that may be absent are looked up by name, and a
 * failed lookup or call moves control to the next step. Except in request_dpi_awareness, the
 * lookups are kept in function-local statics and so happen once. Both DPI queries end in
 * screen_dpi when nothing newer answers.
 */
#include "shell/win32/dpi.hpp"

#include "os/system_function_win32.hpp"
#include "shell/window_sizing.hpp"

namespace vantil::shell::win32 {

namespace {

using os::system_function;

// DPI_AWARENESS_CONTEXT values and PROCESS_DPI_AWARENESS, as the system defines them.
const auto kContextPerMonitorV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
const auto kContextPerMonitor = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3));
constexpr int kProcessPerMonitorAware = 2;

// The screen's DPI as the oldest systems tell it.
UINT screen_dpi() {
    // GetDC(nullptr) gives the whole screen's context, which must be released; a missing context
    // or a zero reading ends as kBaseDpi.
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

}  // namespace

DpiAwareness request_dpi_awareness() {
    // Windows 10 1703 and later.
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (auto set = system_function<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        if (set(kContextPerMonitorV2)) return DpiAwareness::PerMonitorV2;
        // A refusal of v2 does not end the search: the same function is asked for the older
        // context, then the older interfaces get their turn.
        if (set(kContextPerMonitor)) return DpiAwareness::PerMonitor;
    }
    // Windows 8.1 and later.
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (auto set = system_function<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness")) {
        if (SUCCEEDED(set(kProcessPerMonitorAware))) return DpiAwareness::PerMonitor;
    }
    using SetAware = BOOL(WINAPI*)();
    if (auto set = system_function<SetAware>(L"user32.dll", "SetProcessDPIAware")) {
        if (set()) return DpiAwareness::System;
    }
    return DpiAwareness::Unaware;
}

UINT dpi_for_window(HWND window) {
    // Windows 10 1607 and later.
    using GetForWindow = UINT(WINAPI*)(HWND);
    static const auto for_window = system_function<GetForWindow>(L"user32.dll", "GetDpiForWindow");
    if (for_window && window) {
        // GetDpiForWindow returns 0 for an invalid window, which falls through to the monitor
        // query.
        if (const UINT dpi = for_window(window)) return dpi;
    }
    // Windows 8.1 and later: the monitor's effective DPI.
    using GetForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto for_monitor = system_function<GetForMonitor>(L"shcore.dll", "GetDpiForMonitor");
    if (for_monitor && window) {
        UINT x = 0, y = 0;
        if (SUCCEEDED(for_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && x) return x;
    }
    return screen_dpi();
}

UINT system_dpi() {
    // Windows 10 1607 and later.
    using GetForSystem = UINT(WINAPI*)();
    static const auto for_system = system_function<GetForSystem>(L"user32.dll", "GetDpiForSystem");
    if (for_system) {
        if (const UINT dpi = for_system()) return dpi;
    }
    return screen_dpi();
}

RECT frame_for_client(int width, int height, DWORD style, DWORD ex_style, UINT dpi) {
    // The frame grows outward from 0,0, so left and top can come back negative; the window's size
    // is right - left by bottom - top. FALSE below means no menu bar is counted.
    RECT rect{0, 0, width, height};
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = system_function<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (!adjust || !adjust(&rect, style, FALSE, ex_style, dpi)) AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    return rect;
}

LOGFONTW message_font(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    // The system checks cbSize to tell the structure's version, so it must be set before either
    // call.
    metrics.cbSize = sizeof metrics;
    using ParametersForDpi = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
    static const auto for_dpi = system_function<ParametersForDpi>(L"user32.dll", "SystemParametersInfoForDpi");
    if (!(for_dpi && for_dpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))) {
        // This older call takes no DPI, so here the font does not follow `dpi`.
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    }
    return metrics.lfMessageFont;
}

}  // namespace vantil::shell::win32
