#pragma once
// Build-time choices the program hands to the shell; it reads none of them at run time.

#include <string>

#include "shell/system_opener.hpp"

namespace vantil::shell {

struct ShellOptions {
    // Demo and test builds only: a PEM file whose CA the web view may trust for the hosted
    // origin's host. Empty in the product, which then trusts only the system's CAs.
    std::string extra_trust_anchor;
    // Tests only: records what would be handed to the system. Empty in the program, which then
    // uses the desktop's handler.
    SystemOpener open_in_system;
};

}  // namespace vantil::shell
