#pragma once
// One typed way to reach a function that only some Windows versions have (or a DLL we load at
// run time): the program still starts where it is missing, and the caller sees a null pointer.

#include <windows.h>

namespace vantil::os {

// `name` from `module`, an already loaded DLL; null when the module or the export is missing.
template <class Fn>
Fn module_function(HMODULE module, const char* name) {
    if (!module) return nullptr;
    // FARPROC to a typed pointer: through void* so that the compiler sees no cast between
    // unrelated function types.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// `name` from the system DLL `module` (e.g. L"user32.dll"): the loaded copy, or one loaded from
// the system folder only, never from beside the executable.
template <class Fn>
Fn system_function(const wchar_t* module, const char* name) {
    HMODULE handle = ::GetModuleHandleW(module);
    if (!handle) handle = ::LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module_function<Fn>(handle, name);
}

}  // namespace vantil::os
