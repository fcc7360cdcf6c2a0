#pragma once
// The kind of package this executable was shipped in, read from a marker in its constant data
// that the packaging step overwrites: a fixed 24-character prefix and a three-letter code.

#include <optional>
#include <string>
#include <string_view>

namespace vantil::update {

enum class PackageKind { Deb, Rpm, AppImage, Msi, Nsis };

// The fixed part of the marker, for packaging steps and tests that look for it in the file.
inline constexpr std::string_view kPackageKindMarkerPrefix = "VANTIL_STUDIO_PKG_KIND__";

// The kind for a marker text; none for an unknown code or a text whose length is not 27.
[[nodiscard]] std::optional<PackageKind> package_kind_from_marker(std::string_view marker);
// Reads this executable's marker afresh at every call.
[[nodiscard]] std::optional<PackageKind> current_package_kind();

// "deb", "rpm", "appimage", "msi", "nsis"; "unknown" for none.
[[nodiscard]] std::string_view package_kind_name(std::optional<PackageKind> kind);
// The reverse, for the tool's --package-kind: an unknown name gives none.
[[nodiscard]] std::optional<PackageKind> package_kind_from_name(std::string_view name);

}  // namespace vantil::update
