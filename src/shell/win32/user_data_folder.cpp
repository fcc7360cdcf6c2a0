/*
 * Composes the profile path from the local application data folder and the identifier; below that
 * base folder nothing is created here.
 */
#include "shell/win32/user_data_folder.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "os/native_text.hpp"

namespace vantil::shell::win32 {

std::wstring user_data_folder(std::string_view identifier) {
    PWSTR base = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base)) || !base) {
        if (base) CoTaskMemFree(base);
        return {};
    }
    std::wstring folder(base);
    // The system allocated this string, so it is freed here, after the copy is made.
    CoTaskMemFree(base);
    const auto name = os::utf8_to_utf16(identifier);
    folder += L'\\';
    folder.append(name.begin(), name.end());
    folder += L"\\WebView";
    return folder;
}

}  // namespace vantil::shell::win32
