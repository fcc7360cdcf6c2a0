#include "os/thread_name.hpp"

#include <windows.h>

#include "os/native_text.hpp"
#include "os/system_function_win32.hpp"

namespace vantil::os {
namespace {

// SetThreadDescription exists from Windows 10 version 1607 on: resolved at run time so the
// program still starts where it is missing.
using SetDescription = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);

SetDescription set_description() {
    static const SetDescription fn = system_function<SetDescription>(L"kernel32.dll", "SetThreadDescription");
    return fn;
}

}  // namespace

void set_current_thread_name(const std::string& name) {
    if (const auto fn = set_description()) fn(::GetCurrentThread(), utf8_to_native(name).c_str());
}

}  // namespace vantil::os
