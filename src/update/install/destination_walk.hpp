#pragma once
// Resolves paths below an extraction directory against what already stands on disk: links are
// followed the way the system would follow them, and a path that would leave the directory is
// refused before anything is written.

#include <deque>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>

#include "update/install/zip_entry_path.hpp"

namespace vantil::update {

inline constexpr int kMaxLinksFollowed = 40;

enum class WalkFailure {
    NotPlainName,        // a link target that is absolute or carries a drive or share
    DotDotAtTop,         // ".." above the destination
    DotDotAfterMissing,  // ".." after a component that does not exist yet (it could become a link)
    TooDeep,             // more than kMaxLinksFollowed links
    InvalidComponent,    // a component Windows cannot hold
    NotDirectory,        // a file stands where a directory is needed
    Io,
};

struct WalkError {
    WalkFailure failure;
    std::string component;  // for InvalidComponent
    std::error_code io;     // for Io and NotDirectory
};

class DestinationWalk {
  public:
    explicit DestinationWalk(std::filesystem::path root) : root_(std::move(root)) {}

    [[nodiscard]] std::filesystem::path full_path(const PathComponents& components) const;

    // Resolves `todo` starting from `base` (both relative to the root). With `create`, missing
    // directories are made and every component must be a directory; without, missing parts are
    // allowed (for link targets). Either way no ".." may follow a component that was missing.
    std::expected<PathComponents, WalkError> resolve(PathComponents base, std::deque<std::string> todo, bool create);

  private:
    std::filesystem::path root_;
    // Real directories seen or made below the root. Directories are never replaced during an
    // extraction, so what is known stays true.
    std::unordered_set<std::string> known_directories_;
};

}  // namespace vantil::update
