/*
 * Keeps the old TMPDIR on the heap behind an untyped pointer while a test uses another folder, and
 * puts it back afterwards.
 */
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/scoped_temp_root.hpp"

namespace vantil::test {

void set_environment(const std::string& name, const std::string& value) {
    if (value.empty()) {
        ::unsetenv(name.c_str());
    } else {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
}

void save_temp_environment(void*& state) {
    const char* old = std::getenv("TMPDIR");
    // An empty optional means the variable was not set, which differs from set to an empty text.
    state = new std::optional<std::string>(old ? std::optional<std::string>(old) : std::nullopt);
}

void point_temp_environment(const std::filesystem::path& temp) {
    ::setenv("TMPDIR", temp.c_str(), 1);
}

void restore_temp_environment(void* state) {
    // Must be the pointer that save_temp_environment made, and only once, since it is deleted
    // below.
    auto* old = static_cast<std::optional<std::string>*>(state);
    if (*old) {
        ::setenv("TMPDIR", (*old)->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    delete old;
}

}  // namespace vantil::test
