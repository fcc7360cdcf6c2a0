#pragma once
// libzip hands entry names over as C strings, which hides a NUL byte inside a name. This reads
// the central directory's raw name lengths itself, only to find such names.

#include <span>
#include <vector>

namespace vantil::update {

// One flag per central-directory entry, in order: true when the stored name holds a NUL byte.
// Empty when the directory cannot be located (the archive reader then reports the defect).
std::vector<bool> names_holding_nul(std::span<const unsigned char> archive);

}  // namespace vantil::update
