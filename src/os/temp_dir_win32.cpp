#include "os/temp_dir.hpp"

#include <windows.h>

#include <string>

#include "os/system_function_win32.hpp"

namespace vantil::os {
namespace {

using GetTempPathFn = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W is missing from older systems (and from the MinGW headers), so it is looked up.
GetTempPathFn temp_path_function() {
    static const GetTempPathFn fn = [] {
        const auto found = system_function<GetTempPathFn>(L"kernel32.dll", "GetTempPath2W");
        return found != nullptr ? found : &::GetTempPathW;
    }();
    return fn;
}

std::error_code last_error() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

}  // namespace

std::expected<std::filesystem::path, std::error_code> user_temp_dir() {
    const GetTempPathFn fn = temp_path_function();
    std::wstring buffer(MAX_PATH + 1, L'\0');
    DWORD n = fn(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n > buffer.size()) {
        // The answer did not fit: n is the size needed, terminator included.
        buffer.assign(n, L'\0');
        n = fn(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    if (n == 0 || n > buffer.size()) return std::unexpected(last_error());
    buffer.resize(n);
    return absolute_temp_dir(std::filesystem::path(buffer));
}

}  // namespace vantil::os
