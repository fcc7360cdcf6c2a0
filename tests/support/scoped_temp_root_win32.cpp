/*
 * Swaps TMP and TEMP of this process for a test's folder and restores them later. The old values
 * travel as one heap-allocated pair behind an untyped pointer, made on saving and deleted on
 * restoring.
 */
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "os/native_text.hpp"
#include "support/scoped_temp_root.hpp"

namespace vantil::test {
namespace {

// The buffer holds the longest value Windows allows, with its terminator. On success the returned
// length leaves the terminator out, so the resize cuts exactly there. A length of 0 counts as not
// set.
std::optional<std::wstring> get(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0 || n >= value.size()) return std::nullopt;
    value.resize(n);
    return value;
}

using Saved = std::pair<std::optional<std::wstring>, std::optional<std::wstring>>;

}  // namespace

void set_environment(const std::string& name, const std::string& value) {
    // Passing a null value to SetEnvironmentVariableW removes the variable.
    const std::wstring wide_name = os::utf8_to_native(name);
    ::SetEnvironmentVariableW(wide_name.c_str(), value.empty() ? nullptr : os::utf8_to_native(value).c_str());
}

void save_temp_environment(void*& state) {
    state = new Saved(get(L"TMP"), get(L"TEMP"));
}

// GetTempPathW reads TMP, then TEMP, from the process environment.
void point_temp_environment(const std::filesystem::path& temp) {
    ::SetEnvironmentVariableW(L"TMP", temp.c_str());
    ::SetEnvironmentVariableW(L"TEMP", temp.c_str());
}

void restore_temp_environment(void* state) {
    // The first half is TMP, the second TEMP, in the order of saving.
    auto* saved = static_cast<Saved*>(state);
    ::SetEnvironmentVariableW(L"TMP", saved->first ? saved->first->c_str() : nullptr);
    ::SetEnvironmentVariableW(L"TEMP", saved->second ? saved->second->c_str() : nullptr);
    delete saved;
}

}  // namespace vantil::test
