#pragma once
// Handing an address to the system's handler (the browser, the mail program, the dialler): the
// one call the shell makes to leave the studio, and the one seam the tests replace.

#include <functional>
#include <string>

namespace vantil::shell {

// Returns false when the system has no handler for the address or starting it failed.
using SystemOpener = std::function<bool(const std::string& url)>;

}  // namespace vantil::shell
