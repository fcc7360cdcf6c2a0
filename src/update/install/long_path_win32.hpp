#pragma once
// Windows paths past MAX_PATH (260 characters): the file operations of extraction take every
// absolute path in the \\?\ form, which the system passes on as it is, so deep but legal
// archives extract.

#include <string>

namespace vantil::update::fs {

// The \\?\ form of an absolute drive or share path: separators made backslashes, empty and "."
// components dropped, ".." applied. Paths already in a \\?\ or \\.\ form and relative paths
// are returned as given.
std::wstring long_path_form(const std::wstring& path);

}  // namespace vantil::update::fs
