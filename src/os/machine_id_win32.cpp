#include <windows.h>

#include <string>

#include "os/machine_id.hpp"
#include "os/native_text.hpp"

namespace vantil::os {

std::optional<std::string> machine_id() {
    // A GUID in braces-free text form; 64 characters leave room and still bound the read.
    wchar_t value[64] = {};
    DWORD bytes = sizeof(value);
    // The 64-bit view: a 32-bit process would otherwise be sent to the WOW64 copy of the key.
    const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                                        RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, value, &bytes);
    if (status != ERROR_SUCCESS) return std::nullopt;
    const std::size_t units = bytes / sizeof(wchar_t);
    std::u16string text(reinterpret_cast<const char16_t*>(value), units);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return trimmed_machine_id(utf16_to_utf8(text));
}

}  // namespace vantil::os
