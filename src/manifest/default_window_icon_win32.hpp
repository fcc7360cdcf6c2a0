#pragma once
// The icon loader's steps on a given module and size, for the loader itself and its tests.

#include <windows.h>

#include <expected>
#include <string>

#include "manifest/app_manifest.hpp"

namespace vantil::manifest {

inline constexpr WORD kDefaultIconGroup = 32512;

// Loads icon group 32512 of `module` at exactly `width` x `height` and reads its pixels.
std::expected<DefaultWindowIcon, std::string> load_icon_from_module(HMODULE module, int width, int height);

}  // namespace vantil::manifest
