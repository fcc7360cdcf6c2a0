#pragma once
// Builds the complete AppManifest by value from the compiled-in values.

#include <expected>
#include <string>

#include "manifest/app_manifest.hpp"
#include "manifest/build_values.hpp"

namespace vantil::manifest {

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kUpdateFeedPath = "downloads/latest.json";

// Fails with a description when the origin is not an absolute HTTPS URL ending in "/" or the
// version does not split into three numbers; the start-up treats that as unrecoverable.
[[nodiscard]] std::expected<AppManifest, std::string> build_app_manifest(const BuildValues& values);

// The start page for an origin: forwards at once, holds no script and no style.
[[nodiscard]] std::string start_page_html(std::string_view origin);

}  // namespace vantil::manifest
