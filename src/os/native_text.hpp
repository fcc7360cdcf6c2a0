#pragma once
// Conversions between UTF-16 (as Windows hands it over, unpaired surrogates possible), UTF-8 text
// and the platform's native strings. Lossy conversions put U+FFFD where a code point is broken.

#include <optional>
#include <string>
#include <string_view>

#include "os/native_string.hpp"

namespace vantil::os {

// Each unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view in);
// Refuses (nullopt) input holding an unpaired surrogate.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view in);
// Each ill-formed UTF-8 sequence (maximal subpart) becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view in);
// Keeps valid UTF-8 as it is and replaces each ill-formed sequence with U+FFFD.
std::string sanitize_utf8(std::string_view in);
[[nodiscard]] bool is_valid_utf8(std::string_view in);

// Native string to UTF-8 text (lossy) and back.
std::string native_to_utf8(const NativeString& in);
NativeString utf8_to_native(std::string_view in);

}  // namespace vantil::os
