#include "update/install/destination_walk.hpp"

#include <vector>

#include "os/native_text.hpp"
#include "update/install/install_fs.hpp"
#include "update/install/windows_name_fold.hpp"

namespace vantil::update {

// A name seen or made below the root. Directories are never replaced during an extraction, so
// what is known about them stays true; links are read again each time they are passed.
struct DestinationWalk::Node {
    std::string exact;  // the spelling on disk
    MadeKind kind = MadeKind::Directory;
    std::unordered_map<std::u16string, std::unique_ptr<Node>> children;  // by windows_fold()
    // Short-alias keys of the long names inside (directories only).
    std::unordered_set<std::u16string> alias_six, alias_two;

    Node* child(const std::string& name) const {
        const auto it = children.find(windows_fold(name));
        return it == children.end() ? nullptr : it->second.get();
    }
    Node* add(const std::string& name, MadeKind made) {
        auto node = std::make_unique<Node>();
        node->exact = name;
        node->kind = made;
        const ShortAliasKeys keys = short_alias_keys(name);
        if (!keys.six.empty()) {
            alias_six.insert(keys.six);
            alias_two.insert(keys.two);
        }
        Node* raw = node.get();
        children[windows_fold(name)] = std::move(node);
        return raw;
    }
    // Whether `name` is shaped like the short alias of a long name already inside.
    [[nodiscard]] bool aliases_a_child(const std::string& name) const {
        const AliasShape shape = alias_shape(name);
        if (shape.six.empty()) return false;
        return alias_six.contains(shape.six) || (!shape.two.empty() && alias_two.contains(shape.two));
    }
};

namespace {

std::unexpected<WalkError> walk_fail(WalkFailure failure, std::string component = {}, std::error_code io = {}) {
    return std::unexpected(WalkError{failure, std::move(component), io});
}

}  // namespace

DestinationWalk::DestinationWalk(std::filesystem::path root) : root_(std::move(root)), top_(std::make_unique<Node>()) {}

DestinationWalk::~DestinationWalk() {
    // Deep trees are taken apart from the bottom without recursion.
    std::vector<std::unique_ptr<Node>> pending;
    pending.push_back(std::move(top_));
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        for (auto& [key, child] : node->children) pending.push_back(std::move(child));
    }
}

std::filesystem::path DestinationWalk::full_path(const PathComponents& components) const {
    os::NativeString path = root_.native();
    for (const auto& c : components) {
        path += std::filesystem::path::preferred_separator;
        path += os::utf8_to_native(c);
    }
    return path;
}

DestinationWalk::Node* DestinationWalk::find(const PathComponents& components) const {
    Node* node = top_.get();
    for (const auto& c : components) {
        if (node == nullptr || node->kind != MadeKind::Directory) return nullptr;
        node = node->child(c);
    }
    return node != nullptr && node->kind == MadeKind::Directory ? node : nullptr;
}

std::expected<PathComponents, WalkError> DestinationWalk::resolve(PathComponents current, std::deque<std::string> todo,
                                                                  bool create) {
    int followed = 0;
    // Set once a component was not on disk: what follows is new, and a ".." there could be
    // re-aimed later by a link put in that place, so it is refused.
    bool after_missing = false;
    // The known directory node of each prefix of `current` (null where unknown), and the
    // native path of `current`, both kept step by step so that a step costs its own length.
    std::vector<Node*> nodes{top_.get()};
    os::NativeString path = root_.native();
    std::vector<std::size_t> path_lengths{path.size()};
    const auto push = [&](std::string component, Node* node) {
        path += std::filesystem::path::preferred_separator;
        path += os::utf8_to_native(component);
        path_lengths.push_back(path.size());
        current.push_back(std::move(component));
        nodes.push_back(node);
    };
    const auto pop = [&] {
        current.pop_back();
        nodes.pop_back();
        path_lengths.pop_back();
        path.resize(path_lengths.back());
    };
    {
        PathComponents base = std::move(current);
        current.clear();
        for (auto& c : base) {
            Node* parent = nodes.back();
            Node* node = parent != nullptr ? parent->child(c) : nullptr;
            push(std::move(c), node != nullptr && node->kind == MadeKind::Directory ? node : nullptr);
        }
    }

    while (!todo.empty()) {
        std::string component = std::move(todo.front());
        todo.pop_front();
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (after_missing) return walk_fail(WalkFailure::DotDotAfterMissing);
            if (current.empty()) return walk_fail(WalkFailure::DotDotAtTop);
            pop();
            continue;
        }
        if (!is_valid_windows_name(component)) return walk_fail(WalkFailure::InvalidComponent, component);
        Node* parent = nodes.back();
        Node* known = parent != nullptr ? parent->child(component) : nullptr;
        if (known != nullptr) component = known->exact;  // the spelling Windows would find
        if (after_missing && !create) {
            push(std::move(component), nullptr);
            continue;
        }
        if (known != nullptr && known->kind == MadeKind::Directory) {
            push(std::move(component), known);
            continue;
        }
        // Windows could take it as the short alias of a name made earlier, or not, depending on
        // the volume: refused alike everywhere.
        if (create && known == nullptr && parent != nullptr && parent->aliases_a_child(component)) {
            return walk_fail(WalkFailure::Folds, component);
        }
        push(std::move(component), nullptr);
        const std::filesystem::path here(path);
        const auto type =
            known != nullptr && known->kind == MadeKind::File ? fs::EntryType::File : fs::entry_type(here);
        if (!type) return walk_fail(WalkFailure::Io, {}, type.error());
        switch (*type) {
            case fs::EntryType::Missing:
                after_missing = true;
                if (!create) break;
                if (auto made = fs::create_directory(here); !made) return walk_fail(WalkFailure::Io, {}, made.error());
                if (parent != nullptr) nodes.back() = parent->add(current.back(), MadeKind::Directory);
                break;
            case fs::EntryType::Directory:
                if (parent != nullptr) nodes.back() = parent->add(current.back(), MadeKind::Directory);
                break;
            case fs::EntryType::Link: {
                if (++followed > kMaxLinksFollowed) return walk_fail(WalkFailure::TooDeep);
                const auto target = fs::read_link(here);
                if (!target) return walk_fail(WalkFailure::Io, {}, target.error());
                if (has_root_or_prefix(*target)) return walk_fail(WalkFailure::NotPlainName);
                if (parent != nullptr && known == nullptr) parent->add(current.back(), MadeKind::Link);
                // The target is taken relative to the link's own directory.
                pop();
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

Landing DestinationWalk::landing(const PathComponents& parent, const std::string& name) const {
    const Node* directory = find(parent);
    if (directory == nullptr) return Landing::New;
    if (const Node* existing = directory->child(name)) {
        if (existing->exact != name) return Landing::Folds;
        // A directory of that very name is left for the system to refuse.
        return existing->kind == MadeKind::Directory ? Landing::New : Landing::Repeat;
    }
    return directory->aliases_a_child(name) ? Landing::Folds : Landing::New;
}

void DestinationWalk::record(const PathComponents& parent, const std::string& name, MadeKind kind) {
    Node* directory = find(parent);
    if (directory == nullptr) return;
    if (Node* existing = directory->child(name)) {
        existing->kind = kind;
        return;
    }
    directory->add(name, kind);
}

}  // namespace vantil::update
