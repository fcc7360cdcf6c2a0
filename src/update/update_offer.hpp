#pragma once
// A newer release found by the feed client: what the feed said, and how it was asked, so that
// the download asks the same way. How the installer is then started is not the feed's business
// (update/install/launch_settings.hpp).

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "update/request_options.hpp"

namespace vantil::update {

struct UpdateOffer {
    std::string version;          // canonical text of the release version
    std::string current_version;  // canonical text of the running version
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;  // RFC 3339 text as the feed gave it, already checked
    std::string target;                   // target name used for the request
    std::string download_url;
    std::string signature;            // Base64 text of the minisign signature file
    std::string platform_key;         // the "platforms" key chosen, or the first key tried
    nlohmann::json release_document;  // the whole reply as received
    RequestOptions request;           // how the feed was asked, for the download
};

}  // namespace vantil::update
