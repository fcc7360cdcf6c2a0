#include "os/random_bytes.hpp"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "os/system_function_win32.hpp"

namespace vantil::os {
namespace {

// The process's random number generator (bcryptprimitives.dll, Windows 10 and later), from which
// BCryptGenRandom and RtlGenRandom draw too. Where it is missing (older systems, Wine 8),
// RtlGenRandom (advapi32's SystemFunction036) reads the same system source: advapi32 is loaded
// anyway, where bcrypt.dll would be one more library to load before the window (2.5 ms under
// Wine). Both are resolved at first use, so that every program linking this library works
// without adding them to its own link line.
using ProcessPrng = BOOL(WINAPI*)(unsigned char* data, SIZE_T size);
using RtlGenRandom = BOOLEAN(WINAPI*)(void* buffer, ULONG size);

ProcessPrng process_prng() {
    static const ProcessPrng fn = system_function<ProcessPrng>(L"bcryptprimitives.dll", "ProcessPrng");
    return fn;
}

RtlGenRandom rtl_gen_random() {
    static const RtlGenRandom fn = system_function<RtlGenRandom>(L"advapi32.dll", "SystemFunction036");
    return fn;
}

}  // namespace

std::expected<void, std::error_code> fill_random_bytes(std::span<unsigned char> out) {
    if (out.empty()) return {};
    if (const ProcessPrng prng = process_prng()) {
        // Documented never to fail.
        prng(out.data(), out.size());
        return {};
    }
    const RtlGenRandom fn = rtl_gen_random();
    if (fn == nullptr)
        return std::unexpected(std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t chunk = std::min<std::size_t>(out.size() - done, std::numeric_limits<ULONG>::max());
        if (!fn(out.data() + done, static_cast<ULONG>(chunk)))
            return std::unexpected(std::error_code(ERROR_GEN_FAILURE, std::system_category()));
        done += chunk;
    }
    return {};
}

}  // namespace vantil::os
