#pragma once
// The program's whole configuration, compiled in, built once at start-up and read-only after.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/asset_store.hpp"
#include "manifest/permission_set.hpp"
#include "manifest/window_spec.hpp"

namespace vantil::manifest {

// Rows of red, green, blue, alpha pixels, top row first.
struct DefaultWindowIcon {
    std::vector<unsigned char> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct PackageInfo {
    std::string product_name;
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string authors;
    std::string description;
    std::string package_name;
};

// Packaging values; nothing reads them at run time.
struct BundleSection {
    bool active = true;
    std::vector<std::string> icons;
};

struct AppManifest {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string frontend_source;
    std::vector<WindowSpec> windows;
    // Keyed by the component's registration name.
    std::map<std::string, nlohmann::json, std::less<>> component_settings;
    PackageInfo package;
    AssetStore assets;
    std::optional<DefaultWindowIcon> default_window_icon;
    PermissionSet permissions;
    BundleSection bundle;

    // The JSON object stored for a component, or nothing.
    [[nodiscard]] const nlohmann::json* settings_for(std::string_view component) const {
        const auto it = component_settings.find(component);
        return it == component_settings.end() ? nullptr : &it->second;
    }
    [[nodiscard]] const WindowSpec* window(std::string_view label) const {
        for (const auto& w : windows) {
            if (w.label == label) return &w;
        }
        return nullptr;
    }
};

}  // namespace vantil::manifest
