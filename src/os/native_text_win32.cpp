#include "os/native_text.hpp"

namespace vantil::os {

// wchar_t is one UTF-16 code unit on Windows.
std::string native_to_utf8(const NativeString& in) {
    return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(in.data()), in.size()));
}

NativeString utf8_to_native(std::string_view in) {
    const std::u16string wide = utf8_to_utf16(in);
    return NativeString(wide.begin(), wide.end());
}

}  // namespace vantil::os
