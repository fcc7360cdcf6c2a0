#pragma once
// The update section of the manifest as the update component accepted it, and the options the
// component was registered with. The reader (update_settings_reader) checks every rule.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/header_list.hpp"
#include "update/semantic_version.hpp"

namespace vantil::update {

enum class InstallMode { BasicUi, Quiet, Passive };

struct WindowsSettings {
    InstallMode install_mode = InstallMode::Passive;
    std::vector<std::string> installer_args;
};

struct UpdateSettings {
    std::vector<std::string> endpoints;  // absolute URLs in the URL parser's text form, in order
    std::string pubkey;                  // Base64 texts of minisign public keys, one per line (split_trusted_keys)
    std::optional<WindowsSettings> windows;
    bool dangerous_insecure_transport_protocol = false;
    bool dangerous_accept_invalid_certs = false;
    bool dangerous_accept_invalid_hostnames = false;
    bool require_signed_version = false;
    bool allow_downgrades = false;
};

// Decides whether `release` is offered while `current` runs.
using VersionRule = std::function<bool(const SemanticVersion& current, const SemanticVersion& release)>;

// What the update component is registered with; all empty in the program.
struct UpdaterOptions {
    net::HeaderList headers{};
    std::optional<std::string> target{};
    VersionRule version_rule{};  // empty: the settings decide
};

}  // namespace vantil::update
