#include "update/install/destination_walk.hpp"

#include "os/native_text.hpp"
#include "update/install/install_fs.hpp"

namespace vantil::update {
namespace {

std::string key_of(const PathComponents& components) {
    std::string key;
    for (const auto& c : components) {
        key += c;
        key += '/';
    }
    return key;
}

std::unexpected<WalkError> walk_fail(WalkFailure failure, std::string component = {}, std::error_code io = {}) {
    return std::unexpected(WalkError{failure, std::move(component), io});
}

}  // namespace

std::filesystem::path DestinationWalk::full_path(const PathComponents& components) const {
    std::filesystem::path path = root_;
    for (const auto& c : components) path /= os::utf8_to_native(c);
    return path;
}

std::expected<PathComponents, WalkError> DestinationWalk::resolve(PathComponents current, std::deque<std::string> todo,
                                                                  bool create) {
    int followed = 0;
    // Set once a component was not on disk: what follows is new, and a ".." there could be
    // re-aimed later by a link put in that place, so it is refused.
    bool after_missing = false;
    while (!todo.empty()) {
        std::string component = std::move(todo.front());
        todo.pop_front();
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (after_missing) return walk_fail(WalkFailure::DotDotAfterMissing);
            if (current.empty()) return walk_fail(WalkFailure::DotDotAtTop);
            current.pop_back();
            continue;
        }
        if (!is_valid_windows_name(component)) return walk_fail(WalkFailure::InvalidComponent, component);
        current.push_back(std::move(component));
        if (after_missing && !create) continue;
        std::string key = key_of(current);
        if (known_directories_.contains(key)) continue;
        const std::filesystem::path path = full_path(current);
        const auto type = fs::entry_type(path);
        if (!type) return walk_fail(WalkFailure::Io, {}, type.error());
        switch (*type) {
            case fs::EntryType::Missing:
                after_missing = true;
                if (!create) break;
                if (auto made = fs::create_directory(path); !made) return walk_fail(WalkFailure::Io, {}, made.error());
                known_directories_.insert(std::move(key));
                break;
            case fs::EntryType::Directory:
                known_directories_.insert(std::move(key));
                break;
            case fs::EntryType::Link: {
                if (++followed > kMaxLinksFollowed) return walk_fail(WalkFailure::TooDeep);
                const auto target = fs::read_link(path);
                if (!target) return walk_fail(WalkFailure::Io, {}, target.error());
                if (has_root_or_prefix(*target)) return walk_fail(WalkFailure::NotPlainName);
                // The target is taken relative to the link's own directory.
                current.pop_back();
                const auto parts = split_components(*target);
                todo.insert(todo.begin(), parts.begin(), parts.end());
                break;
            }
            case fs::EntryType::File:
            case fs::EntryType::Other:
                if (create) return walk_fail(WalkFailure::NotDirectory, {}, fs::not_a_directory_error());
                // Nothing can exist below a file; what follows is treated as not there yet.
                after_missing = true;
                break;
        }
    }
    return current;
}

}  // namespace vantil::update
