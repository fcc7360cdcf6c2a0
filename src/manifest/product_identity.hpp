#pragma once
// The product's identifier, which the manifest carries and the maker's tool takes for the staged
// rollout's bucket of this machine.
#include <string_view>

namespace vantil::manifest {

inline constexpr std::string_view kProductIdentifier = "dev.orlem.vantilstudio";

}  // namespace vantil::manifest
