#include "os/native_text.hpp"

namespace vantil::os {

// Linux strings are bytes, meant as UTF-8.
std::string native_to_utf8(const NativeString& in) {
    return sanitize_utf8(in);
}
NativeString utf8_to_native(std::string_view in) {
    return NativeString(in);
}

}  // namespace vantil::os
