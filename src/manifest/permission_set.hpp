#pragma once
// Which native commands web content may call. The grant names permission sets; the resolved
// form maps each command to the contexts and windows allowed to call it, and is what the
// shell consults on every call.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantil::manifest {

enum class ContextKind { Local, Remote };

struct ExecutionContext {
    ContextKind kind = ContextKind::Local;
    std::string url_pattern;  // Remote only: the addresses it matches ("*" is a wildcard)
};

struct PermissionEntry {
    ExecutionContext context;
    std::vector<std::string> windows;   // patterns matched against the calling window's label
    std::vector<std::string> webviews;  // patterns matched against the calling web view's label
    std::optional<nlohmann::json> scope;
};

// A named permission: the commands it allows or denies.
struct PermissionDeclaration {
    std::string identifier;
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

struct PermissionGrant {
    std::vector<std::string> permissions;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    ExecutionContext context;
};

// Who is calling: decided by the shell from the caller's frame, never from the message.
struct Caller {
    bool local = false;   // content served from the application's own local origin
    std::string url;      // the calling document's address
    std::string window;   // label of the calling window
    std::string webview;  // label of the calling web view
};

class PermissionSet {
  public:
    // Resolves every grant through the declarations. A grant that names an undeclared
    // permission fails with its identifier.
    static std::optional<PermissionSet> resolve(std::vector<PermissionDeclaration> declarations,
                                                std::vector<PermissionGrant> grants, std::string* unknown = nullptr);

    // A denied entry matching the caller's context refuses; otherwise an allowed entry must
    // match the context and the window or web-view label.
    [[nodiscard]] bool allows(std::string_view command, const Caller& caller) const;

    std::vector<PermissionDeclaration> declarations;
    std::vector<PermissionGrant> grants;
    std::map<std::string, std::vector<PermissionEntry>, std::less<>> allowed;
    std::map<std::string, std::vector<PermissionEntry>, std::less<>> denied;
};

// Glob match with "*" standing for any run of characters; everything else compares exactly.
[[nodiscard]] bool pattern_matches(std::string_view pattern, std::string_view text);

}  // namespace vantil::manifest
