#pragma once
// Build-time choices the program hands to the shell; it reads none of them at run time.

#include <string>

namespace vantil::shell {

struct ShellOptions {
    // Demo and test builds only: a PEM file whose CA the web view may trust for the hosted
    // origin's host. Empty in the product, which then trusts only the system's CAs.
    std::string extra_trust_anchor;
};

}  // namespace vantil::shell
