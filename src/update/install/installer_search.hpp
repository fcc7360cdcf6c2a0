#pragma once
// Finds the installer among the entries directly inside an extracted update directory.

#include <filesystem>

#include "update/install/package_preparation.hpp"

namespace vantil::update {

struct FoundInstaller {
    InstallerKind kind;
    std::filesystem::path path;  // unquoted
};

// The extension of a name: the text after its last ".", none when there is no dot or the only
// dot is the first character.
[[nodiscard]] std::string_view name_extension(std::string_view name);

// The one regular file (after links) directly inside whose extension is "exe" or "msi" in any
// letter case, when that extension is exactly "exe" or "msi" (byte for byte). Two or more such
// files are refused with a message that names them.
Result<FoundInstaller> find_installer(const std::filesystem::path& directory);

}  // namespace vantil::update
