#pragma once
// DPI awareness and per-window DPI with fallbacks: the newer functions are looked up at run
// time, so the program still starts on systems (and under Wine) that lack them.

#include <windows.h>

namespace vantil::shell::win32 {

enum class DpiAwareness { PerMonitorV2, PerMonitor, System, Unaware };

// Asks for the best awareness the system grants, from per-monitor v2 down to system awareness.
DpiAwareness request_dpi_awareness();

// The DPI the window is drawn at: its monitor's for a per-monitor aware process, the system's
// otherwise.
[[nodiscard]] UINT dpi_for_window(HWND window);

// The system's DPI, which a new window has on the primary monitor (unless the process is per-
// monitor aware and that monitor's scale changed since sign-in).
[[nodiscard]] UINT system_dpi();

// The window rectangle for a client rectangle at `dpi`.
[[nodiscard]] RECT frame_for_client(int width, int height, DWORD style, DWORD ex_style, UINT dpi);

// The message font of the system at `dpi`.
[[nodiscard]] LOGFONTW message_font(UINT dpi);

}  // namespace vantil::shell::win32
