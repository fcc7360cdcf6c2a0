#pragma once
// What an NSIS installer's own start-up code takes from its parameters before any script runs.
// It knows no escapes: it skips spaces, reads a token that starts with a quote up to the next
// quote and any other up to the next space, and looks only at a token's first character for
// "/": "/S" or "/NCRC" ended by a space or the line's end, and " /D=" (space included), which
// takes the rest of the line as the install folder and cuts it off the line. The line it reads
// holds at most kNsisLineLimit code units (the program token included); the rest is dropped.

#include <cstddef>
#include <string_view>
#include <vector>

#include "os/native_string.hpp"

namespace vantil::update {

// NSIS keeps the command line in one of its 1024-unit strings, the terminating NUL included.
inline constexpr std::size_t kNsisLineLimit = 1023;

enum class NsisSwitch { Silent, NoCrc, InstallDir };

struct NsisSwitchSeen {
    NsisSwitch which;
    std::size_t position;  // of its "/" in the parameters
};

// Every switch the start-up code finds in `parameters` (what follows the program token), in
// order; an InstallDir ends the scan.
std::vector<NsisSwitchSeen> nsis_startup_switches(std::basic_string_view<os::NativeString::value_type> parameters);

}  // namespace vantil::update
