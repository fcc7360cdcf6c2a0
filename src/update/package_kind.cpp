#include "update/package_kind.hpp"

#include <array>

namespace vantil::update {
namespace {

constexpr std::size_t kMarkerLength = 27;

// VANTIL_PACKAGE_KIND_CODE is the build's VANTIL_PACKAGE_KIND setting (cmake/VantilSettings.cmake).
// Volatile, so that the compiler keeps the bytes in the file and reads them at run time instead
// of folding the code it was built with; a packaging step patches the last three bytes.
static_assert(sizeof(VANTIL_PACKAGE_KIND_CODE) == 4, "the package-kind code has three letters");
const volatile char kMarker[kMarkerLength + 1] = "VANTIL_STUDIO_PKG_KIND__" VANTIL_PACKAGE_KIND_CODE;

struct CodeName {
    std::string_view code;
    std::string_view name;
    PackageKind kind;
};
constexpr std::array<CodeName, 5> kCodes = {{
    {"DEB", "deb", PackageKind::Deb},
    {"RPM", "rpm", PackageKind::Rpm},
    {"APP", "appimage", PackageKind::AppImage},
    {"MSI", "msi", PackageKind::Msi},
    {"NSS", "nsis", PackageKind::Nsis},
}};

}  // namespace

std::optional<PackageKind> package_kind_from_marker(std::string_view marker) {
    if (marker.size() != kMarkerLength) return std::nullopt;
    const std::string_view code = marker.substr(kPackageKindMarkerPrefix.size());
    for (const auto& entry : kCodes) {
        if (entry.code == code) return entry.kind;
    }
    return std::nullopt;
}

std::optional<PackageKind> current_package_kind() {
    // A patched marker may carry a NUL earlier (a shorter text); the length rule then applies.
    std::string text;
    for (std::size_t i = 0; i <= kMarkerLength && kMarker[i] != '\0'; ++i) text += kMarker[i];
    return package_kind_from_marker(text);
}

std::string_view package_kind_name(std::optional<PackageKind> kind) {
    if (kind) {
        for (const auto& entry : kCodes) {
            if (entry.kind == *kind) return entry.name;
        }
    }
    return "unknown";
}

std::optional<PackageKind> package_kind_from_name(std::string_view name) {
    for (const auto& entry : kCodes) {
        if (entry.name == name) return entry.kind;
    }
    return std::nullopt;
}

}  // namespace vantil::update
