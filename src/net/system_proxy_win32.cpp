#include <windows.h>
#include <winhttp.h>

#include "net/system_proxy.hpp"

namespace vantil::net {
namespace {

// The strings of the configuration are the caller's to free, each with GlobalFree.
struct IeProxyConfig {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG value{};
    IeProxyConfig() = default;
    IeProxyConfig(const IeProxyConfig&) = delete;
    IeProxyConfig& operator=(const IeProxyConfig&) = delete;
    ~IeProxyConfig() {
        for (LPWSTR text : {value.lpszAutoConfigUrl, value.lpszProxy, value.lpszProxyBypass})
            if (text != nullptr) GlobalFree(text);
    }
};

std::string utf8(const wchar_t* text) {
    if (text == nullptr || text[0] == L'\0') return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

}  // namespace

// The user's Internet settings as WinHTTP reports them. Automatic detection and configuration
// scripts are not run: only the manual proxy and its bypass list are used.
std::optional<SystemProxySettings> read_system_proxy_settings() {
    IeProxyConfig config;
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config.value)) return std::nullopt;
    SystemProxySettings out{utf8(config.value.lpszProxy), utf8(config.value.lpszProxyBypass)};
    if (out.servers.empty()) return std::nullopt;
    return out;
}

}  // namespace vantil::net
