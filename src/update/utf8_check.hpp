#pragma once
// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
#include <span>

namespace vantil::update {

[[nodiscard]] bool is_valid_utf8(std::span<const unsigned char> bytes);

}  // namespace vantil::update
