#pragma once
// Where the web view keeps its profile: under the user's local application data, never beside
// the executable (which sits in a folder the user cannot write when installed).

#include <string>
#include <string_view>

namespace vantil::shell::win32 {

// "<local application data>\<identifier>\WebView"; empty when the folder is unknown.
std::wstring user_data_folder(std::string_view identifier);

}  // namespace vantil::shell::win32
