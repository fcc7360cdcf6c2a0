#pragma once
// Finding the installed WebView2 runtime without the vendor's loader DLL: the update client's
// registry entry names the runtime's version folder, which holds the client DLL.

#include <array>
#include <optional>
#include <string>

namespace vantil::webview2 {

using RuntimeVersion = std::array<unsigned, 4>;

// The oldest runtime whose interfaces match our declarations.
inline constexpr RuntimeVersion kMinimumRuntimeVersion = {86, 0, 616, 0};

// "131.0.2903.146" -> its four numbers; nothing unless it is exactly four decimal numbers.
[[nodiscard]] std::optional<RuntimeVersion> parse_runtime_version(const std::wstring& text);

struct InstalledRuntime {
    std::wstring version_folder;  // ...\EdgeWebView\Application\<version>
    std::wstring client_dll;      // <version folder>\EBWebView\x64\EmbeddedBrowserWebView.dll
    RuntimeVersion version{};
};

// The first usable runtime: machine-wide before per-user, stable channel before the others.
[[nodiscard]] std::optional<InstalledRuntime> find_installed_runtime();

}  // namespace vantil::webview2
