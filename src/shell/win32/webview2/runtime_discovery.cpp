#include "shell/win32/webview2/runtime_discovery.hpp"

#include <windows.h>

#include <cwchar>

namespace vantil::webview2 {

namespace {

// Stable, beta, dev, canary.
constexpr const wchar_t* kChannels[] = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
constexpr wchar_t kClientStateKey[] = L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";
constexpr wchar_t kClientDll[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";

class KeyHandle {
  public:
    KeyHandle() = default;
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    ~KeyHandle() {
        if (key_) RegCloseKey(key_);
    }
    HKEY* put() { return &key_; }
    [[nodiscard]] HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

std::optional<std::wstring> read_folder(HKEY root, const wchar_t* channel) {
    const std::wstring path = std::wstring(kClientStateKey) + channel;
    KeyHandle key;
    // The 32-bit view: the update client is a 32-bit program.
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, key.put()) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key.get(), L"EBWebView", nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ ||
        bytes < sizeof(wchar_t) || bytes > 64 * 1024)
        return std::nullopt;
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.get(), L"EBWebView", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    // The stored text need not end in a NUL of its own.
    value.resize(wcsnlen(value.c_str(), bytes / sizeof(wchar_t)));
    while (!value.empty() && (value.back() == L'\\' || value.back() == L'/')) value.pop_back();
    if (value.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<RuntimeVersion> parse_runtime_version(const std::wstring& text) {
    RuntimeVersion version{};
    std::size_t part = 0, digits = 0;
    unsigned long long value = 0;
    for (const wchar_t c : text) {
        if (c >= L'0' && c <= L'9') {
            value = value * 10 + static_cast<unsigned>(c - L'0');
            if (++digits > 9) return std::nullopt;
        } else if (c == L'.' && digits > 0 && part < 3) {
            version[part++] = static_cast<unsigned>(value);
            value = 0;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    if (part != 3 || digits == 0) return std::nullopt;
    version[3] = static_cast<unsigned>(value);
    return version;
}

std::optional<InstalledRuntime> find_installed_runtime() {
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const wchar_t* channel : kChannels) {
            auto folder = read_folder(root, channel);
            if (!folder) continue;
            const auto slash = folder->find_last_of(L"\\/");
            const auto version =
                parse_runtime_version(slash == std::wstring::npos ? *folder : folder->substr(slash + 1));
            if (!version || *version < kMinimumRuntimeVersion) continue;
            InstalledRuntime runtime;
            runtime.client_dll = *folder + kClientDll;
            runtime.version_folder = std::move(*folder);
            runtime.version = *version;
            return runtime;
        }
    }
    return std::nullopt;
}

}  // namespace vantil::webview2
