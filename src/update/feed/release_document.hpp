#pragma once
// The feed's release document (`UpdateManifest`): a version, optional notes and publication
// date, and either one package for every platform or an entry per platform key.

#include <map>
#include <optional>
#include <string>

#include "update/feed/json_duplicates.hpp"
#include "update/feed/rollout.hpp"
#include "update/semantic_version.hpp"
#include "update/update_error.hpp"

namespace vantil::update {

struct PlatformEntry {
    std::string url;  // absolute, in the URL parser's text form
    std::string signature;
};

struct UpdateManifest {
    SemanticVersion version;  // leading "v" characters already removed
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;  // checked RFC 3339 text, as given
    // Per-platform form when set; otherwise the single-package form and `single` holds its entry.
    std::optional<std::map<std::string, PlatformEntry>> platforms;
    std::optional<PlatformEntry> single;
    // "rollout": the share of installations offered the release. A bad value is no error of the
    // document (a build that predates the key ignores it too); it offers the release to none.
    Rollout rollout{};
};

// A rejection is a ReleaseDocument error with the reader's message.
[[nodiscard]] Result<UpdateManifest> read_release_document(const JsonWithRepeats& document);

}  // namespace vantil::update
