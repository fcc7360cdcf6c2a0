#pragma once
// A content rule that stops every top-level document load outside the studio's own origins in
// the web process, before its request is sent. The web view's navigation policy cannot tell a
// window's navigation from a frame's; this rule can, so a foreign page is never fetched by the
// studio: the load fails at once and the window hands the address over instead.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantil::shell::gtk {

struct ContentFilterUnref {
    void operator()(WebKitUserContentFilter* filter) const { webkit_user_content_filter_unref(filter); }
};
using ContentFilterPtr = std::unique_ptr<WebKitUserContentFilter, ContentFilterUnref>;

// The rule's source text: block top-frame documents, then let the given origins
// ("scheme://host[:port]", normalised) and blob: and filesystem: addresses of them through.
[[nodiscard]] std::string top_frame_rule_source(const std::vector<std::string>& own_origins);

// Compiles the rule into `store_folder` and waits for it (a few milliseconds); nothing when the
// web view could not compile it.
[[nodiscard]] ContentFilterPtr make_top_frame_filter(const std::vector<std::string>& own_origins,
                                                     const std::filesystem::path& store_folder);

// True for the error of a load that such a rule stopped.
[[nodiscard]] bool blocked_by_content_rule(const GError* error);

}  // namespace vantil::shell::gtk
