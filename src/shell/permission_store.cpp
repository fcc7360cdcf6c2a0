/*
 * Holds yes-or-no answers in a map from origin to kind name to answer, filled from a JSON file on
 * construction. Lookups read only the map; each new answer changes the map first and then rewrites
 * the whole file from it.
 */
#include "shell/permission_store.hpp"

#include <nlohmann/json.hpp>

#include "shell/small_file.hpp"

namespace vantil::shell {

// These names are the keys in the file, so changing one orphans the answers already stored under
// it.
std::string_view permission_kind_name(PermissionKind kind) {
    switch (kind) {
        case PermissionKind::Notifications:
            return "notifications";
        case PermissionKind::Camera:
            return "camera";
        case PermissionKind::Microphone:
            return "microphone";
        case PermissionKind::Location:
            return "location";
    }
    return "unknown";
}

PermissionStore::PermissionStore(std::filesystem::path file) : file_(std::move(file)) {
    const auto text = read_small_file(file_, kMaxPermissionFileBytes);
    if (!text) return;
    // Parsing without exceptions yields a discarded value for broken text, which is no object, so
    // the store starts empty.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object()) return;
    for (const auto& [origin, kinds] : json.items()) {
        if (!kinds.is_object()) continue;
        for (const auto& [kind, granted] : kinds.items()) {
            // Entries that are not true or false are skipped one by one; kind names this code does
            // not know are kept and written back.
            if (granted.is_boolean()) answers_[origin][kind] = granted.get<bool>();
        }
    }
}

std::optional<bool> PermissionStore::answer(std::string_view origin, PermissionKind kind) const {
    const auto by_origin = answers_.find(origin);
    if (by_origin == answers_.end()) return std::nullopt;
    const auto it = by_origin->second.find(std::string(permission_kind_name(kind)));
    if (it == by_origin->second.end()) return std::nullopt;
    return it->second;
}

bool PermissionStore::remember(std::string_view origin, PermissionKind kind, bool granted) {
    answers_[std::string(origin)][std::string(permission_kind_name(kind))] = granted;
    // Without a file there is nothing that can fail, so this counts as success.
    if (file_.empty()) return true;
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [o, kinds] : answers_) {
        for (const auto& [k, g] : kinds) json[o][k] = g;
    }
    return write_file_atomically(file_, json.dump(2) + '\n');
}

// Granted origins come first in the pair, denied ones second.
std::pair<std::vector<std::string>, std::vector<std::string>> PermissionStore::origins(PermissionKind kind) const {
    std::pair<std::vector<std::string>, std::vector<std::string>> split;
    for (const auto& [origin, kinds] : answers_) {
        const auto it = kinds.find(std::string(permission_kind_name(kind)));
        if (it == kinds.end()) continue;
        (it->second ? split.first : split.second).push_back(origin);
    }
    return split;
}

}  // namespace vantil::shell
