/*
 * Asks for the running module's path with a growing buffer and turns a failure into the system's
 * message text.
 */
#include <windows.h>

#include <vector>

#include "os/executable_path.hpp"

namespace vantil::os {
namespace {

// Falls back to "system error N" when the system has no text for the code; trailing line breaks
// and spaces are dropped.
std::string system_message(DWORD code) {
    char* text = nullptr;
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n > 0 ? std::string(text, n) : "system error " + std::to_string(code);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER leaves the buffer to the caller, so it is freed once copied.
    if (text != nullptr) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return out;
}

}  // namespace

std::expected<std::filesystem::path, std::string> executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::unexpected(system_message(GetLastError()));
        // A full buffer means the path was cut (long paths reach 32767 characters).
        if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
        // Doubling from 260 passes 16640 and reaches 33280, the first size that stops here if the
        // buffer is still full.
        if (buffer.size() >= 32768) return std::unexpected(system_message(ERROR_INSUFFICIENT_BUFFER));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace vantil::os
