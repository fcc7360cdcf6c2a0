/*
 * Finds the client DLL of a usable WebView2 runtime from the registry and the disk.
 * read_search_policy turns administrator policies into a fixed folder or an ordered list of
 * channels, and find_installed_runtime follows it, taking the first candidate that passes its
 * checks. Registry values that are missing, of the wrong type or unusable count as absent, so the
 * search goes on to the next place or keeps the default.
 */
#include "shell/win32/webview2/runtime_discovery.hpp"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace vantil::webview2 {

namespace {

// By Channel: stable, beta, dev, canary.
constexpr const wchar_t* kChannels[] = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
constexpr wchar_t kClientStateKey[] = L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";
constexpr wchar_t kClientDll[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// Closes the key on each way out of the readers below. put() does not close a key already held, so
// one handle serves one open.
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

std::optional<std::wstring> read_string(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view) {
    KeyHandle key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, bytes = 0;
    // This first call asks only for the type and the size. Text too short for one character or
    // above 64 KiB is turned down before anything is allocated.
    if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ ||
        bytes < sizeof(wchar_t) || bytes > 64 * 1024)
        return std::nullopt;
    // One character more than reported keeps the text terminated: 10 bytes give a buffer of 6.
    // `bytes` still holds the first size, so a value that has grown in between makes the second
    // call fail instead of overrunning the buffer.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    // The stored text need not end in a NUL of its own.
    value.resize(wcsnlen(value.c_str(), bytes / sizeof(wchar_t)));
    if (value.empty()) return std::nullopt;
    return value;
}

// `bytes` starts as the size of a DWORD, so a longer value makes the query fail rather than write
// past `value`.
std::optional<DWORD> read_number(HKEY root, const std::wstring& path, const wchar_t* name) {
    KeyHandle key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, value = 0, bytes = sizeof value;
    if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

// Callers append a path that begins with a backslash, so a trailing one would be doubled. Text
// made of slashes alone comes back empty, and callers treat that as no folder.
std::wstring without_trailing_slashes(std::wstring path) {
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A directory that happens to have the DLL's name does not count.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The version folder one channel's entry names, in the 32-bit view: the update client is a
// 32-bit program.
std::optional<std::wstring> read_folder(HKEY root, Channel channel) {
    auto value = read_string(root, std::wstring(kClientStateKey) + kChannels[static_cast<int>(channel)], L"EBWebView",
                             KEY_WOW64_32KEY);
    if (!value) return std::nullopt;
    auto folder = without_trailing_slashes(std::move(*value));
    if (folder.empty()) return std::nullopt;
    return folder;
}

constexpr wchar_t kPolicyKey[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";

// One policy for this program: its own value before the one for every program, machine-wide
// before per user.
template <class Read>
auto policy_value(const wchar_t* policy, const std::wstring& app_name, Read read)
    -> decltype(read(HKEY{}, std::wstring(), L"")) {
    const std::wstring path = std::wstring(kPolicyKey) + policy;
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        // The inner loop runs over names, so the machine-wide "*" entry wins over the user's own
        // entry for this program.
        for (const std::wstring& name : {app_name, std::wstring(L"*")}) {
            // An empty name would read the key's default value, which is not a policy for any
            // program.
            if (name.empty()) continue;
            if (auto value = read(root, path, name.c_str())) return value;
        }
    }
    return std::nullopt;
}

// "0,1,2,3": the channels by number; nothing when no number in it names one.
std::vector<Channel> parse_channels(const std::wstring& text) {
    // For "2, 0,2,7" the parts are 2, 0, 2 and 7: the second 2 is a duplicate, 7 names no channel,
    // and the sorted result is 0, 2.
    std::vector<Channel> channels;
    std::size_t start = 0;
    // `start` may equal the size, as after the comma ending "1,"; substr then gives an empty part,
    // which is skipped, and the loop ends.
    while (start <= text.size()) {
        const auto comma = text.find(L',', start);
        std::wstring part = text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        std::erase(part, L' ');
        // Exactly one digit is accepted, so "10" is ignored rather than taken for channel 1.
        if (part.size() == 1 && part[0] >= L'0' && part[0] <= L'3') {
            const auto channel = static_cast<Channel>(part[0] - L'0');
            if (std::ranges::find(channels, channel) == channels.end()) channels.push_back(channel);
        }
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    // In their fixed order, whatever order the list names them in.
    std::ranges::sort(channels);
    return channels;
}

}  // namespace

// Reads four dot-separated numbers, storing each when its dot arrives and the last after the loop:
// "120.0.2210.91" becomes 120, 0, 2210, 91. Other characters, signs and spaces included, reject
// the text.
std::optional<RuntimeVersion> parse_runtime_version(const std::wstring& text) {
    RuntimeVersion version{};
    std::size_t part = 0, digits = 0;
    unsigned long long value = 0;
    for (const wchar_t c : text) {
        if (c >= L'0' && c <= L'9') {
            value = value * 10 + static_cast<unsigned>(c - L'0');
            // Nine digits at most keep a part within 32 bits, as 999999999 is below 4294967295.
            if (++digits > 9) return std::nullopt;
        } else if (c == L'.' && digits > 0 && part < 3) {
            version[part++] = static_cast<unsigned>(value);
            value = 0;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    // Three dots must have been seen and a digit must follow the last, so "120.0.2210" and
    // "120.0.2210." are both rejected.
    if (part != 3 || digits == 0) return std::nullopt;
    version[3] = static_cast<unsigned>(value);
    return version;
}

SearchPolicy read_search_policy(const std::wstring& app_name) {
    SearchPolicy policy;
    // Policies are read in the process's default registry view, unlike the update client's
    // entries, which read_folder takes from the 32-bit one.
    const auto string_at = [](HKEY root, const std::wstring& path, const wchar_t* name) {
        return read_string(root, path, name, 0);
    };
    if (auto folder = policy_value(L"BrowserExecutableFolder", app_name, string_at)) {
        auto trimmed = without_trailing_slashes(std::move(*folder));
        if (!trimmed.empty()) policy.browser_folder = std::move(trimmed);
    }
    // Settled before the search kind is applied, since that reverses whatever list stands by then:
    // "0,2" with kind 1 is searched as 2, 0. A list that names no channel leaves the default in
    // place.
    if (const auto channels = policy_value(L"ReleaseChannels", app_name, string_at)) {
        if (auto parsed = parse_channels(*channels); !parsed.empty()) policy.channels = std::move(parsed);
    }
    // 1: the least stable channel first.
    if (const auto kind = policy_value(L"ChannelSearchKind", app_name, read_number); kind && *kind == 1)
        std::ranges::reverse(policy.channels);
    return policy;
}

std::optional<InstalledRuntime> find_installed_runtime(const SearchPolicy& policy) {
    if (policy.browser_folder) {
        // The administrator named the runtime: it is that one or none.
        InstalledRuntime runtime;
        runtime.version_folder = *policy.browser_folder;
        runtime.client_dll = runtime.version_folder + kClientDll;
        runtime.fixed_folder = true;
        // Only the DLL's presence is checked here; the folder's name is not parsed, so `version`
        // keeps its initial value and no minimum applies.
        if (!is_file(runtime.client_dll)) return std::nullopt;
        return runtime;
    }
    // Channel order outweighs the place of installation: with stable listed before beta, a
    // machine-wide stable runtime is chosen over a per-user beta.
    for (const Channel channel : policy.channels) {
        // A runtime installed without administrator rights is per user.
        for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            auto folder = read_folder(root, channel);
            if (!folder) continue;
            // The folder's last component is its version, as in "...\120.0.2210.91"; a path
            // without a separator is parsed whole.
            const auto slash = folder->find_last_of(L"\\/");
            const auto version =
                parse_runtime_version(slash == std::wstring::npos ? *folder : folder->substr(slash + 1));
            // An unreadable or too old version rules out this entry only, and the search moves on
            // to the next root or channel.
            if (!version || *version < kMinimumRuntimeVersion) continue;
            InstalledRuntime runtime;
            runtime.client_dll = *folder + kClientDll;
            if (!is_file(runtime.client_dll)) continue;
            // The folder is moved from only after client_dll has been built out of it.
            runtime.version_folder = std::move(*folder);
            runtime.version = *version;
            return runtime;
        }
    }
    return std::nullopt;
}

}  // namespace vantil::webview2
