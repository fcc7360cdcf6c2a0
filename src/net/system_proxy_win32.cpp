#include <windows.h>
#include <winhttp.h>

#include "net/system_proxy.hpp"

#include <string>

#include "os/excerpt.hpp"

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

struct ProxyInfo {
    WINHTTP_PROXY_INFO value{};
    ProxyInfo() = default;
    ProxyInfo(const ProxyInfo&) = delete;
    ProxyInfo& operator=(const ProxyInfo&) = delete;
    ~ProxyInfo() {
        for (LPWSTR text : {value.lpszProxy, value.lpszProxyBypass})
            if (text != nullptr) GlobalFree(text);
    }
};

struct Session {
    HINTERNET handle = nullptr;
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (handle != nullptr) WinHttpCloseHandle(handle);
    }
};

// Finding and fetching the configuration script must not hold the update task for long.
constexpr int kScriptTimeoutMs = 10000;

std::string utf8(const wchar_t* text) {
    if (text == nullptr || text[0] == L'\0') return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

}  // namespace

// The user's Internet settings as WinHTTP reports them.
std::optional<SystemProxySettings> read_system_proxy_settings() {
    IeProxyConfig config;
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config.value)) return std::nullopt;
    SystemProxySettings out{utf8(config.value.lpszProxy), utf8(config.value.lpszProxyBypass),
                            utf8(config.value.lpszAutoConfigUrl), config.value.fAutoDetect != FALSE};
    if (out.servers.empty() && out.auto_config_url.empty() && !out.auto_detect) return std::nullopt;
    return out;
}

// The configuration script decides as the system's own clients let it: a script URL first, else
// one found on the network. The first proxy of the script's answer is taken, spoken to as the
// manual servers are.
AutoProxy auto_proxy_for(const SystemProxySettings& settings, const std::string& url) {
    if (settings.auto_config_url.empty() && !settings.auto_detect) return {};
    Session session;
    session.handle =
        WinHttpOpen(L"vantil-updater", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (session.handle == nullptr) return {};
    WinHttpSetTimeouts(session.handle, kScriptTimeoutMs, kScriptTimeoutMs, kScriptTimeoutMs, kScriptTimeoutMs);

    const std::wstring script = wide(settings.auto_config_url);
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (!script.empty()) {
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = script.c_str();
    } else {
        options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    ProxyInfo info;
    const std::wstring target = wide(url);
    if (target.empty() || !WinHttpGetProxyForUrl(session.handle, target.c_str(), &options, &info.value)) {
        const DWORD error = GetLastError();
        const std::string code = "WinHTTP error " + std::to_string(error);
        if (!script.empty())
            return {false, std::nullopt,
                    "the configuration script `" + os::excerpt(settings.auto_config_url) +
                        "` could not be fetched or run (" + code + ")"};
        // Detection on and no script on the network is the usual case, not a failure to report.
        if (error == ERROR_WINHTTP_AUTODETECTION_FAILED) return {};
        return {false, std::nullopt, "finding a configuration script on the network failed (" + code + ")"};
    }
    if (info.value.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || info.value.lpszProxy == nullptr)
        return {true, std::nullopt};
    // An answer that names no usable server is no decision: the manual settings apply.
    const std::string answer = utf8(info.value.lpszProxy);
    auto first = first_proxy_in_list(answer);
    if (!first)
        return {false, std::nullopt,
                "the configuration script's answer `" + os::excerpt(answer, 256) + "` names no usable proxy"};
    return {true, std::move(first)};
}

}  // namespace vantil::net
