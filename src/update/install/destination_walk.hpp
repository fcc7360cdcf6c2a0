#pragma once
// Resolves paths below an extraction directory against what already stands on disk: links are
// followed the way the system would follow them, and a path that would leave the directory is
// refused before anything is written. What the walk learns is kept in a tree of the names seen
// or made, so that each entry costs time linear in its own path, and names are compared the
// way Windows compares them on every platform.

#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>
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
    Folds,               // a new directory shaped like the short alias of a name made earlier
    NotDirectory,        // a file stands where a directory is needed
    Io,
};

struct WalkError {
    WalkFailure failure;
    std::string component;  // for InvalidComponent and Folds
    std::error_code io;     // for Io and NotDirectory
};

// Where a new file or link of an entry lands among what this extraction made.
enum class Landing {
    New,     // on no name this extraction made
    Repeat,  // on the very name an earlier entry made: that entry is replaced
    Folds,   // on another entry's name as Windows sees it (case, short alias)
};

enum class MadeKind { Directory, File, Link };

class DestinationWalk {
  public:
    explicit DestinationWalk(std::filesystem::path root);
    ~DestinationWalk();
    DestinationWalk(const DestinationWalk&) = delete;
    DestinationWalk& operator=(const DestinationWalk&) = delete;

    [[nodiscard]] std::filesystem::path full_path(const PathComponents& components) const;

    // Resolves `todo` starting from `base` (both relative to the root). With `create`, missing
    // directories are made and every component must be a directory; without, missing parts are
    // allowed (for link targets). Either way no ".." may follow a component that was missing.
    // A component that names a directory or link made earlier under another spelling Windows
    // takes as the same takes that entry's spelling, as it would on Windows.
    std::expected<PathComponents, WalkError> resolve(PathComponents base, std::deque<std::string> todo, bool create);

    // Where `name` inside the resolved directory `parent` lands.
    [[nodiscard]] Landing landing(const PathComponents& parent, const std::string& name) const;
    // Records a file or link made at `name` inside the resolved directory `parent`.
    void record(const PathComponents& parent, const std::string& name, MadeKind kind);

  private:
    struct Node;
    Node* find(const PathComponents& components) const;

    std::filesystem::path root_;
    std::unique_ptr<Node> top_;
};

}  // namespace vantil::update
