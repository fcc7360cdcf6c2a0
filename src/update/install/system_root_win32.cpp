/*
 * Reads the variable as UTF-16 into a buffer that grows until the value fits, then converts it
 * strictly to UTF-8.
 */
#include "update/install/system_root.hpp"

#include <windows.h>

#include "os/native_text.hpp"

namespace vantil::update {

std::optional<std::string> system_root_text() {
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD n = ::GetEnvironmentVariableW(L"SYSTEMROOT", value.data(), static_cast<DWORD>(value.size()));
        // Zero can mean unset or empty; clearing the last error before the call lets the two be
        // told apart.
        if (n == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();  // set but empty
        }
        if (n < value.size()) {
            value.resize(n);
            break;
        }
        value.resize(n);  // n is the size needed, terminator included
    }
    return os::utf16_to_utf8_strict(std::u16string_view(reinterpret_cast<const char16_t*>(value.data()), value.size()));
}

}  // namespace vantil::update
