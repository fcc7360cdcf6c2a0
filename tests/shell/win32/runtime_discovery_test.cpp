// The runtime search without the loader DLL: the version rule, the registry entries (channel
// first, per user before machine-wide, stale entries skipped), the administrator's policies and
// the cleared steering variables, with registry and folder fixtures in the prefix. The cases
// share the prefix's registry, so they take turns (tests/CMakeLists.txt).

#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/win32/webview2/environment_loader.hpp"
#include "shell/win32/webview2/runtime_discovery.hpp"

namespace {

using namespace vantil::webview2;

TEST(WebView2Discovery, VersionsAreFourNumbers) {
    struct Case {
        const wchar_t* text;
        bool ok;
        RuntimeVersion version;
    };
    for (const auto& c :
         {Case{L"131.0.2903.146", true, {131, 0, 2903, 146}}, Case{L"86.0.616.0", true, {86, 0, 616, 0}},
          Case{L"131.0.2903", false, {}}, Case{L"131.0.2903.146.1", false, {}}, Case{L"131..2903.146", false, {}},
          Case{L"131.0.2903.x", false, {}}, Case{L"", false, {}}, Case{L"1.2.3.4 ", false, {}},
          Case{L"99999999999.0.0.0", false, {}}}) {
        const auto parsed = parse_runtime_version(c.text);
        ASSERT_EQ(parsed.has_value(), c.ok) << std::string(c.text, c.text + wcslen(c.text));
        if (c.ok) {
            EXPECT_EQ(*parsed, c.version);
        }
    }
}

// Writes a registry value for the life of a test and removes it after.
class RegistryValue {
  public:
    RegistryValue(HKEY root, std::wstring key, const wchar_t* name, const std::wstring& text, REGSAM view = 0)
        : root_(root), key_(std::move(key)), name_(name), view_(view) {
        write(REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    RegistryValue(HKEY root, std::wstring key, const wchar_t* name, DWORD number)
        : root_(root), key_(std::move(key)), name_(name) {
        write(REG_DWORD, &number, sizeof number);
    }
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;
    ~RegistryValue() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root_, key_.c_str(), 0, KEY_WRITE | view_, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, name_.c_str());
            RegCloseKey(key);
        }
    }

  private:
    void write(DWORD type, const void* data, DWORD bytes) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_WRITE | view_, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, name_.c_str(), 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    HKEY root_;
    std::wstring key_, name_;
    REGSAM view_ = 0;
};

// One channel's entry, as the update client keeps it (32-bit view), per user or machine-wide.
class ChannelValue : public RegistryValue {
  public:
    ChannelValue(const wchar_t* channel, const std::wstring& folder, HKEY root = HKEY_CURRENT_USER)
        : RegistryValue(root, std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + channel, L"EBWebView",
                        folder, KEY_WOW64_32KEY) {}
};

// An administrator's policy value for every program ("*") or one program.
class PolicyValue : public RegistryValue {
  public:
    template <class Value>
    PolicyValue(const wchar_t* policy, Value value, HKEY root = HKEY_LOCAL_MACHINE, const wchar_t* app = L"*")
        : RegistryValue(root, std::wstring(L"Software\\Policies\\Microsoft\\Edge\\WebView2\\") + policy, app, value) {}
};

// A runtime's version folder with its client DLL (an empty file: the search only looks for
// it), in the prefix's C: drive; removed after.
class RuntimeFolder {
  public:
    explicit RuntimeFolder(std::wstring folder) : folder_(std::move(folder)) {
        std::filesystem::create_directories(dll_folder());
        std::ofstream(dll_folder() / L"EmbeddedBrowserWebView.dll").put('\0');
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    ~RuntimeFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    [[nodiscard]] const std::wstring& path() const { return folder_; }

  private:
    [[nodiscard]] std::filesystem::path dll_folder() const {
        return std::filesystem::path(folder_) / L"EBWebView" / L"x64";
    }
    std::wstring folder_;
};

constexpr wchar_t kStable[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kBeta[] = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
constexpr wchar_t kDev[] = L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}";
constexpr wchar_t kCanary[] = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";

TEST(WebView2Discovery, FindsTheFirstUsableChannelInTheRegistry) {
    EXPECT_FALSE(find_installed_runtime()) << "this prefix has a runtime registered already";
    const RuntimeFolder canary_files(L"C:\\rt\\Canary\\Application\\132.0.1.2");
    const RuntimeFolder stable_files(L"C:\\rt\\Application\\131.0.2903.146");
    {
        // Too old, and not a version: both skipped.
        const ChannelValue stable(kStable, L"C:\\rt\\Application\\86.0.615.99");
        const ChannelValue beta(kBeta, L"C:\\rt\\Application\\latest");
        EXPECT_FALSE(find_installed_runtime());
        const ChannelValue canary(kCanary, L"C:\\rt\\Canary\\Application\\132.0.1.2\\");
        const auto found = find_installed_runtime();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->version_folder, L"C:\\rt\\Canary\\Application\\132.0.1.2");
        EXPECT_EQ(found->client_dll,
                  L"C:\\rt\\Canary\\Application\\132.0.1.2\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
        EXPECT_EQ(found->version, (RuntimeVersion{132, 0, 1, 2}));
        EXPECT_FALSE(found->fixed_folder);
    }
    {
        // Stable wins over the others.
        const ChannelValue canary(kCanary, L"C:\\rt\\Canary\\Application\\132.0.1.2");
        const ChannelValue stable(kStable, L"C:\\rt\\Application\\131.0.2903.146");
        const auto found = find_installed_runtime();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->version, (RuntimeVersion{131, 0, 2903, 146}));
    }
    EXPECT_FALSE(find_installed_runtime());
}

// Channel first, each per user before machine-wide: a runtime installed without administrator
// rights is per user. An entry whose client DLL is gone (an uninstall left it) is skipped.
TEST(WebView2Discovery, ChannelsComeFirstPerUserBeforeMachineAndStaleEntriesAreSkipped) {
    const RuntimeFolder user_stable(L"C:\\rt\\user\\131.0.2903.146");
    const RuntimeFolder machine_stable(L"C:\\rt\\machine\\131.0.2903.99");
    const RuntimeFolder machine_beta(L"C:\\rt\\machine-beta\\132.0.2957.11");
    const std::wstring gone = L"C:\\rt\\uninstalled\\130.0.2849.80";
    struct Entry {
        const wchar_t* channel;
        HKEY root;
        std::wstring folder;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::wstring chosen;  // empty: none
    };
    const Case cases[] = {
        {"per-user stable beats machine-wide beta",
         {{kStable, HKEY_CURRENT_USER, user_stable.path()}, {kBeta, HKEY_LOCAL_MACHINE, machine_beta.path()}},
         user_stable.path()},
        {"per-user stable beats machine-wide stable",
         {{kStable, HKEY_LOCAL_MACHINE, machine_stable.path()}, {kStable, HKEY_CURRENT_USER, user_stable.path()}},
         user_stable.path()},
        {"machine-wide stable beats per-user beta",
         {{kBeta, HKEY_CURRENT_USER, machine_beta.path()}, {kStable, HKEY_LOCAL_MACHINE, machine_stable.path()}},
         machine_stable.path()},
        {"a stale per-user stable gives way to machine-wide stable",
         {{kStable, HKEY_CURRENT_USER, gone}, {kStable, HKEY_LOCAL_MACHINE, machine_stable.path()}},
         machine_stable.path()},
        {"a stale stable gives way to beta",
         {{kStable, HKEY_CURRENT_USER, gone}, {kBeta, HKEY_LOCAL_MACHINE, machine_beta.path()}},
         machine_beta.path()},
        {"only stale entries", {{kStable, HKEY_CURRENT_USER, gone}, {kDev, HKEY_LOCAL_MACHINE, gone}}, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<ChannelValue>> values;
        for (const auto& e : c.entries) values.push_back(std::make_unique<ChannelValue>(e.channel, e.folder, e.root));
        const auto found = find_installed_runtime();
        EXPECT_EQ(found ? found->version_folder : L"", c.chosen);
    }
}

// The administrator's policies, for every program or for this one, machine-wide or per user.
TEST(WebView2Discovery, PoliciesChooseTheChannelsTheirOrderOrAFixedFolder) {
    const RuntimeFolder stable_files(L"C:\\rt\\stable\\131.0.2903.146");
    const RuntimeFolder beta_files(L"C:\\rt\\beta\\132.0.2957.11");
    const RuntimeFolder canary_files(L"C:\\rt\\canary\\134.0.3000.1");
    const RuntimeFolder fixed_files(L"C:\\rt\\fixed\\Microsoft.WebView2.FixedVersionRuntime.131");
    const ChannelValue stable(kStable, stable_files.path());
    const ChannelValue beta(kBeta, beta_files.path(), HKEY_LOCAL_MACHINE);
    const ChannelValue canary(kCanary, canary_files.path());
    const auto chosen = [] {
        const auto found = find_installed_runtime(read_search_policy(L"vantil-studio.exe"));
        return found ? found->version_folder : L"";
    };
    EXPECT_EQ(chosen(), stable_files.path());
    {
        const PolicyValue channels(L"ReleaseChannels", L"1,3");
        EXPECT_EQ(chosen(), beta_files.path());
        // The least stable first.
        const PolicyValue kind(L"ChannelSearchKind", DWORD{1});
        EXPECT_EQ(chosen(), canary_files.path());
    }
    {
        // This program's own value before the one for every program; per user works too.
        const PolicyValue everyone(L"ReleaseChannels", L"3", HKEY_CURRENT_USER);
        const PolicyValue own(L"ReleaseChannels", L"2, 1", HKEY_CURRENT_USER, L"vantil-studio.exe");
        EXPECT_EQ(chosen(), beta_files.path());
        // A list that names no channel leaves the default.
        const PolicyValue machine(L"ReleaseChannels", L"stable", HKEY_LOCAL_MACHINE, L"vantil-studio.exe");
        EXPECT_EQ(chosen(), stable_files.path());
    }
    {
        const PolicyValue folder(L"BrowserExecutableFolder", fixed_files.path() + L"\\");
        const auto found = find_installed_runtime(read_search_policy(L"vantil-studio.exe"));
        ASSERT_TRUE(found);
        EXPECT_TRUE(found->fixed_folder);
        EXPECT_EQ(found->client_dll, fixed_files.path() + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
        // The folder named is the runtime or there is none: no search past it.
        const PolicyValue missing(L"BrowserExecutableFolder", std::wstring(L"C:\\rt\\nothing"), HKEY_LOCAL_MACHINE,
                                  L"vantil-studio.exe");
        EXPECT_FALSE(find_installed_runtime(read_search_policy(L"vantil-studio.exe")));
        // Another program's value is not ours.
        EXPECT_TRUE(find_installed_runtime(read_search_policy(L"other.exe")));
    }
}

// The variables that would steer the runtime are gone from our process before any search.
TEST(WebView2Discovery, SteeringVariablesAreClearedBeforeTheSearch) {
    const wchar_t* names[] = {L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",    L"WEBVIEW2_RELEASE_CHANNELS",
                              L"WEBVIEW2_CHANNEL_SEARCH_KIND",          L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
                              L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"WEBVIEW2_USER_DATA_FOLDER"};
    for (const auto* name : names) SetEnvironmentVariableW(name, L"1");
    // No runtime is registered and no loader is beside this program: nothing is started.
    const auto result = create_environment(L"", L"", nullptr);
    EXPECT_EQ(result.step, LoadStep::NoRuntime);
    EXPECT_EQ(result.code, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    for (const auto* name : names) {
        EXPECT_EQ(GetEnvironmentVariableW(name, nullptr, 0), 0u) << std::string(name, name + wcslen(name));
    }
}

}  // namespace
