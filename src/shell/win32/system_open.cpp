/*
 * Gives out an opener that passes an address to ShellExecuteW once its scheme is found on a short
 * list.
 */
#include "shell/win32/system_open.hpp"

#include <windows.h>

#include <shellapi.h>

#include "os/native_text.hpp"
#include "shell/link_rule.hpp"

namespace vantil::shell::win32 {

SystemOpener shell_opener() {
    return [](const std::string& url) {
        const auto scheme = scheme_of(url);
        // Checked before the shell sees the address; other schemes are reported as having no
        // handler.
        if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel") return false;
        const auto wide = os::utf8_to_utf16(url);
        const std::wstring text(wide.begin(), wide.end());
        const auto result =
            reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", text.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        // The returned value is no real handle: above 32 means success, anything else is an error
        // code.
        return result > 32;
    };
}

}  // namespace vantil::shell::win32
