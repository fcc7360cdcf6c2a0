/*
 * Starts the creation of an environment by one of two routes and reports how far it got. A loader
 * DLL in the given folder decides the route: when it is there, its result is final and the
 * installed runtime is not searched for. Otherwise the search policy for this executable's name
 * leads to a client DLL, which is called directly. Both routes run with the steering variables
 * already removed.
 */
#include "shell/win32/webview2/environment_loader.hpp"

#include "os/system_function_win32.hpp"
#include "shell/win32/webview2/runtime_discovery.hpp"

namespace vantil::webview2 {

namespace {

// Variables through which the runtime (or the loader) could be pointed elsewhere, given other
// browser arguments or opened to a debugger. The program takes no such settings.
// The administrator's policies are honoured instead (read_search_policy).
constexpr const wchar_t* kSteeringVariables[] = {
    L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",  L"WEBVIEW2_USER_DATA_FOLDER",
    L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"WEBVIEW2_RELEASE_CHANNELS",
    L"WEBVIEW2_CHANNEL_SEARCH_KIND",        L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
    L"WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER",   L"WEBVIEW2_WAIT_FOR_SCRIPT_DEBUGGER",
};

// The client DLL's runtime types.
constexpr int kRuntimeInstalled = 0;
constexpr int kRuntimeFixedFolder = 1;

// Call it straight after the failing function, before another system call can overwrite the error.
// With no error recorded it gives E_FAIL, because converting 0 would yield S_OK and a failure
// would read as success.
HRESULT last_error_code() {
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

namespace {

std::wstring executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A result equal to the buffer size means the path was cut off, so the buffer doubles
        // (260, 520, ...) until the result is smaller than it.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path;
}

}  // namespace

std::wstring executable_folder() {
    const std::wstring path = executable_path();
    const auto slash = path.find_last_of(L"\\/");
    // A path without a separator, the empty one after a failed lookup included, gives an empty
    // folder, which create_environment takes as having no loader.
    return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash);
}

std::wstring executable_name() {
    const std::wstring path = executable_path();
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // returned.
    return path.substr(path.find_last_of(L"\\/") + 1);
}

LoadResult create_environment(const std::wstring& folder, const std::wstring& user_data_folder,
                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // A null value deletes the variable from this process's environment. This has to precede the
    // calls below, which could otherwise pick the values up.
    for (const wchar_t* name : kSteeringVariables) SetEnvironmentVariableW(name, nullptr);
    // Null rather than an empty string leaves the choice of the folder to the runtime.
    const PCWSTR data = user_data_folder.empty() ? nullptr : user_data_folder.c_str();

    // Both modules stay loaded for the life of the process, as the runtime expects.
    const std::wstring loader = folder + L"\\WebView2Loader.dll";
    if (!folder.empty() && is_file(loader)) {
        // The flag makes Windows look for the DLL's own dependencies in that DLL's folder instead
        // of the executable's.
        HMODULE module = LoadLibraryExW(loader.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!module) return {LoadStep::NoRuntime, last_error_code()};
        const auto create =
            os::module_function<CreateEnvironmentWithOptions>(module, "CreateCoreWebView2EnvironmentWithOptions");
        if (!create) return {LoadStep::NoRuntime, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)};
        const HRESULT hr = create(nullptr, data, nullptr, handler);
        // The loader reports a missing runtime with this code, so it is told apart from a runtime
        // that is there but failed to start.
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return {LoadStep::NoRuntime, hr};
        return {FAILED(hr) ? LoadStep::StartFailed : LoadStep::Started, hr};
    }

    const auto runtime = find_installed_runtime(read_search_policy(executable_name()));
    if (!runtime) return {LoadStep::NoRuntime, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)};
    HMODULE module = LoadLibraryExW(runtime->client_dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return {LoadStep::NoRuntime, last_error_code()};
    const auto create =
        os::module_function<CreateEnvironmentInternal>(module, "CreateWebViewEnvironmentWithOptionsInternal");
    if (!create) return {LoadStep::NoRuntime, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)};
    const HRESULT hr =
        create(true, runtime->fixed_folder ? kRuntimeFixedFolder : kRuntimeInstalled, data, nullptr, handler);
    // Started means only that the request was accepted; creation can still fail, and the handler
    // is told.
    return {FAILED(hr) ? LoadStep::StartFailed : LoadStep::Started, hr};
}

}  // namespace vantil::webview2
