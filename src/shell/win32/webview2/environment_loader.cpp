#include "shell/win32/webview2/environment_loader.hpp"

#include "os/system_function_win32.hpp"
#include "shell/win32/webview2/runtime_discovery.hpp"

namespace vantil::webview2 {

namespace {

// Variables through which the runtime (or the loader) could be pointed elsewhere, given other
// browser arguments or opened to a debugger. The program takes no such settings.
constexpr const wchar_t* kSteeringVariables[] = {
    L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",  L"WEBVIEW2_USER_DATA_FOLDER",
    L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
    L"WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER",   L"WEBVIEW2_WAIT_FOR_SCRIPT_DEBUGGER",
};

HRESULT last_error_code() {
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash);
}

LoadResult create_environment(const std::wstring& folder, const std::wstring& user_data_folder,
                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    for (const wchar_t* name : kSteeringVariables) SetEnvironmentVariableW(name, nullptr);
    const PCWSTR data = user_data_folder.empty() ? nullptr : user_data_folder.c_str();

    // Both modules stay loaded for the life of the process, as the runtime expects.
    const std::wstring loader = folder + L"\\WebView2Loader.dll";
    if (!folder.empty() && is_file(loader)) {
        HMODULE module = LoadLibraryExW(loader.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!module) return {LoadStep::NoRuntime, last_error_code()};
        const auto create =
            os::module_function<CreateEnvironmentWithOptions>(module, "CreateCoreWebView2EnvironmentWithOptions");
        if (!create) return {LoadStep::NoRuntime, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)};
        const HRESULT hr = create(nullptr, data, nullptr, handler);
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return {LoadStep::NoRuntime, hr};
        return {FAILED(hr) ? LoadStep::StartFailed : LoadStep::Started, hr};
    }

    const auto runtime = find_installed_runtime();
    if (!runtime) return {LoadStep::NoRuntime, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)};
    HMODULE module = LoadLibraryExW(runtime->client_dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return {LoadStep::NoRuntime, last_error_code()};
    const auto create =
        os::module_function<CreateEnvironmentInternal>(module, "CreateWebViewEnvironmentWithOptionsInternal");
    if (!create) return {LoadStep::NoRuntime, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)};
    const HRESULT hr = create(true, 0, data, nullptr, handler);
    return {FAILED(hr) ? LoadStep::StartFailed : LoadStep::Started, hr};
}

}  // namespace vantil::webview2
