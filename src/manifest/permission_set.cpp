/*
 * Turns permission grants into per-command tables of allow and deny entries, then answers from
 * those tables whether a caller may run a command. Resolving looks up each granted identifier and
 * fills both tables; the check reads the denials first and refuses a command that has no allow
 * entry. Window labels, web-view labels and remote addresses all go through the same wildcard
 * matcher.
 */
#include "manifest/permission_set.hpp"

#include <algorithm>

namespace vantil::manifest {

namespace {

// A remote entry never covers a local caller, even with the pattern "*", and a local entry ignores
// the address.
bool context_matches(const ExecutionContext& context, const Caller& caller) {
    if (context.kind == ContextKind::Local) return caller.local;
    return !caller.local && pattern_matches(context.url_pattern, caller.url);
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns, [&](const std::string& p) { return pattern_matches(p, label); });
}

}  // namespace

bool pattern_matches(std::string_view pattern, std::string_view text) {
    // Iterative wildcard match with one backtrack point: linear in practice, no recursion.
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // The last "*" takes one more character and matching resumes behind it. With "a*c" on
            // "abcc", the "*" first takes "b", the pattern runs out before the last "c", so the
            // "*" takes "bc" and the match succeeds.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars match nothing; an empty pattern matches only an empty text.
    return p == pattern.size();
}

std::optional<PermissionSet> PermissionSet::resolve(std::vector<PermissionDeclaration> declarations,
                                                    std::vector<PermissionGrant> grants, std::string* unknown) {
    PermissionSet set;
    for (const auto& grant : grants) {
        for (const auto& id : grant.permissions) {
            const auto decl = std::ranges::find(declarations, id, &PermissionDeclaration::identifier);
            if (decl == declarations.end()) {
                if (unknown) *unknown = id;
                return std::nullopt;
            }
            const PermissionEntry entry{grant.context, grant.windows, grant.webviews, std::nullopt};
            for (const auto& command : decl->allow) set.allowed[command].push_back(entry);
            for (const auto& command : decl->deny) set.denied[command].push_back(entry);
        }
    }
    // Moved only after the loops, which search this vector.
    set.declarations = std::move(declarations);
    set.grants = std::move(grants);
    return set;
}

bool PermissionSet::allows(std::string_view command, const Caller& caller) const {
    // Labels play no part in a denial: one granted for a single window refuses the command in
    // every window of that context.
    if (const auto it = denied.find(command); it != denied.end()) {
        for (const auto& entry : it->second) {
            if (context_matches(entry.context, caller)) return false;
        }
    }
    const auto it = allowed.find(command);
    if (it == allowed.end()) return false;
    return std::ranges::any_of(it->second, [&](const PermissionEntry& entry) {
        return context_matches(entry.context, caller) &&
               (any_matches(entry.windows, caller.window) || any_matches(entry.webviews, caller.webview));
    });
}

}  // namespace vantil::manifest
