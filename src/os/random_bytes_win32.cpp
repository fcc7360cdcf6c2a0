#include "os/random_bytes.hpp"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "os/system_function_win32.hpp"

namespace vantil::os {
namespace {

// BCryptGenRandom is resolved from the system's bcrypt.dll at first use, so that every program
// linking this library works without adding bcrypt to its own link line.
using GenRandom = LONG(WINAPI*)(void* algorithm, unsigned char* buffer, ULONG size, ULONG flags);
constexpr ULONG kUseSystemPreferredRng = 0x00000002;

GenRandom gen_random() {
    static const GenRandom fn = system_function<GenRandom>(L"bcrypt.dll", "BCryptGenRandom");
    return fn;
}

}  // namespace

std::expected<void, std::error_code> fill_random_bytes(std::span<unsigned char> out) {
    const GenRandom fn = gen_random();
    if (fn == nullptr)
        return std::unexpected(std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t chunk = std::min<std::size_t>(out.size() - done, std::numeric_limits<ULONG>::max());
        const LONG status = fn(nullptr, out.data() + done, static_cast<ULONG>(chunk), kUseSystemPreferredRng);
        if (status < 0) {
            // An NTSTATUS, not a Win32 code; the generic "function failed" code keeps the category honest.
            return std::unexpected(std::error_code(ERROR_GEN_FAILURE, std::system_category()));
        }
        done += chunk;
    }
    return {};
}

}  // namespace vantil::os
