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

// The first entry in listing order whose extension is exactly "exe" or "msi" (byte for byte).
Result<FoundInstaller> find_installer(const std::filesystem::path& directory);

}  // namespace vantil::update
