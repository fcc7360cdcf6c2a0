#pragma once
// Starting the creation of a WebView2 environment: through the vendor's loader DLL when it is
// shipped beside the executable, otherwise through the installed runtime's client DLL found
// by our own discovery. Either way the result reaches `handler` later, through this thread's
// message loop.

#include <windows.h>

#include <string>

#include "shell/win32/webview2/webview2_api.hpp"

namespace vantil::webview2 {

enum class LoadStep { Started, NoRuntime, StartFailed };

struct LoadResult {
    LoadStep step = LoadStep::Started;
    HRESULT code = S_OK;
};

// `executable_folder` is where the loader DLL is looked for (no trailing backslash).
LoadResult create_environment(const std::wstring& executable_folder, const std::wstring& user_data_folder,
                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// The folder of the running executable, without a trailing backslash.
std::wstring executable_folder();
// The running executable's file name ("vantil-studio.exe"), as policies name programs.
std::wstring executable_name();

}  // namespace vantil::webview2
