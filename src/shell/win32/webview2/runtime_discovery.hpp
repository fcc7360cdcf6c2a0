#pragma once
// Finding the installed WebView2 runtime without the vendor's loader DLL: the update client's
// registry entry names the runtime's version folder, which holds the client DLL. The search
// follows the administrator's policies as the loader does.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vantil::webview2 {

using RuntimeVersion = std::array<unsigned, 4>;

// The oldest runtime whose interfaces match our declarations.
inline constexpr RuntimeVersion kMinimumRuntimeVersion = {86, 0, 616, 0};

// "131.0.2903.146" -> its four numbers; nothing unless it is exactly four decimal numbers.
[[nodiscard]] std::optional<RuntimeVersion> parse_runtime_version(const std::wstring& text);

enum class Channel { Stable = 0, Beta = 1, Dev = 2, Canary = 3 };

// How the runtime is searched for, as the administrator's policies set it.
struct SearchPolicy {
    std::optional<std::wstring> browser_folder;  // a fixed runtime folder instead of a search
    std::vector<Channel> channels{Channel::Stable, Channel::Beta, Channel::Dev, Channel::Canary};
};

// The values under Software\Policies\Microsoft\Edge\WebView2\ (machine-wide before per user)
// for the program `app_name` (its executable's file name), else for every program ("*").
[[nodiscard]] SearchPolicy read_search_policy(const std::wstring& app_name);

struct InstalledRuntime {
    std::wstring version_folder;  // ...\EdgeWebView\Application\<version>, or the policy's folder
    std::wstring client_dll;      // <version folder>\EBWebView\x64\EmbeddedBrowserWebView.dll
    RuntimeVersion version{};     // zero for a fixed folder
    bool fixed_folder = false;    // named by the policy, not found in the registry
};

// The first usable runtime: channel by channel in the policy's order, each per user before
// machine-wide; an entry whose client DLL is missing (left by an uninstall) is skipped.
[[nodiscard]] std::optional<InstalledRuntime> find_installed_runtime(const SearchPolicy& policy = {});

}  // namespace vantil::webview2
