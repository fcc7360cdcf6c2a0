#include "shell/gtk/top_frame_filter.hpp"

#include <nlohmann/json.hpp>

#include "shell/gtk/gobject_ptr.hpp"

namespace vantil::shell::gtk {

namespace {

// The rule language's regular expressions know no alternatives; every character that means
// something to them is escaped.
std::string literal(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::string_view(".*+?^$()[]{}|\\/").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

nlohmann::json let_through(const std::string& prefix) {
    return {{"trigger", {{"url-filter", "^" + literal(prefix)}}}, {"action", {{"type", "ignore-previous-rules"}}}};
}

}  // namespace

std::string top_frame_rule_source(const std::vector<std::string>& own_origins) {
    auto rules = nlohmann::json::array();
    rules.push_back(
        {{"trigger", {{"url-filter", ".*"}, {"resource-type", {"document"}}, {"load-context", {"top-frame"}}}},
         {"action", {{"type", "block"}}}});
    for (const auto& origin : own_origins) {
        if (origin.empty()) continue;
        // The web view writes every address of these schemes with a path, so the origin ends at
        // the "/" and a longer host or user information never matches.
        rules.push_back(let_through(origin + "/"));
        rules.push_back(let_through("blob:" + origin + "/"));
        rules.push_back(let_through("filesystem:" + origin + "/"));
    }
    return rules.dump();
}

ContentFilterPtr make_top_frame_filter(const std::vector<std::string>& own_origins,
                                       const std::filesystem::path& store_folder) {
    struct Result {
        bool done = false;
        WebKitUserContentFilter* filter = nullptr;
    } result;
    GObjectPtr<WebKitUserContentFilterStore> store(webkit_user_content_filter_store_new(store_folder.c_str()));
    const auto source = top_frame_rule_source(own_origins);
    GBytes* bytes = g_bytes_new(source.data(), source.size());
    webkit_user_content_filter_store_save(
        store.get(), "top-frame", bytes, nullptr,
        +[](GObject* object, GAsyncResult* res, gpointer data) {
            auto* r = static_cast<Result*>(data);
            GError* error = nullptr;
            r->filter =
                webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), res, &error);
            if (error) {
                g_printerr("vantil-studio: the top-level link rule could not be compiled: %s\n", error->message);
                g_error_free(error);
            }
            r->done = true;
        },
        &result);
    g_bytes_unref(bytes);
    // The web view finishes on the main loop; no window exists yet whose events could run here.
    const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!result.done && g_get_monotonic_time() < end) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return ContentFilterPtr(result.filter);
}

bool blocked_by_content_rule(const GError* error) {
    return error && error->domain == WEBKIT_NETWORK_ERROR;
}

}  // namespace vantil::shell::gtk
