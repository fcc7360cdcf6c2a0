// The C runtime's time setting cannot open a folder, so the time is set through a handle.
#include <windows.h>

#include "support/file_age.hpp"

namespace vantil::test {

bool set_age(const std::filesystem::path& path, std::chrono::seconds age) {
    const HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= static_cast<unsigned long long>(age.count()) * 10'000'000ULL;
    const FILETIME then{t.LowPart, t.HighPart};
    const bool ok = ::SetFileTime(h, nullptr, nullptr, &then);
    ::CloseHandle(h);
    return ok;
}

}  // namespace vantil::test
