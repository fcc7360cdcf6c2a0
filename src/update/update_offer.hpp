#pragma once
// A newer release found by the feed client, with everything the download and the installer
// launch need carried along.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "net/header_list.hpp"
#include "os/native_string.hpp"
#include "update/update_settings.hpp"

namespace vantil::update {

struct UpdateOffer {
    std::string version;          // canonical text of the release version
    std::string current_version;  // canonical text of the running version
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;  // RFC 3339 text as the feed gave it, already checked
    std::string target;                   // target name used for the request
    std::string download_url;
    std::string signature;           // Base64 text of the minisign signature file
    std::string platform_key;        // the "platforms" key chosen, or the first key tried
    nlohmann::json release_document;  // the whole reply as received

    // Carried from the feed client for the download and the installer.
    std::string app_name;
    net::HeaderList headers;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
    bool no_proxy = false;
    UpdateSettings settings;
    std::filesystem::path executable_dir;
    os::NativeArgs start_args;        // program path first
    std::function<void()> before_exit;  // may be empty
    bool relaunch = true;
    // Demo and test builds only: one more trusted CA (PEM file); empty in the product.
    std::string extra_trust_anchor;
};

}  // namespace vantil::update
