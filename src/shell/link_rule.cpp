#include "shell/link_rule.hpp"

#include <algorithm>
#include <cctype>

namespace vantil::shell {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool is_web(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}
bool is_handed_over(std::string_view scheme) {
    return scheme == "mailto" || scheme == "tel";
}

// Documents a page may create without a server: harmless inside frames, and about:blank is
// what a fresh window holds before its page arrives.
bool is_inert(std::string_view scheme) {
    return scheme == "about" || scheme == "data" || scheme == "blob";
}

// A blob: or filesystem: address has the origin of the address inside it, so that a document
// the local origin made stays the local origin's.
std::string_view inner_address(std::string_view url) {
    const auto scheme = scheme_of(url);
    if (scheme == "blob" || scheme == "filesystem") url.remove_prefix(scheme.size() + 1);
    return url;
}

}  // namespace

std::string scheme_of(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    const auto scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return {};
    for (const char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    }
    return lower(scheme);
}

std::string trusted_origin(std::string_view url) {
    const auto parsed = net::parse_absolute_url(url);
    return parsed ? trusted_origin(*parsed) : std::string();
}

std::string trusted_origin(const net::ParsedUrl& url) {
    return url.login ? std::string() : net::origin_of(url);
}

LinkRule::LinkRule(std::vector<std::string> own_origins, std::string bridge_origin)
    : bridge_(net::origin_of(bridge_origin)) {
    if (!bridge_.empty()) own_.push_back(bridge_);
    for (const auto& origin : own_origins) {
        if (auto normal = net::origin_of(origin); !normal.empty()) own_.push_back(std::move(normal));
    }
}

bool LinkRule::is_own(std::string_view url) const {
    const auto origin = trusted_origin(inner_address(url));
    return !origin.empty() && std::ranges::find(own_, origin) != own_.end();
}

LinkAction LinkRule::decide(const LinkRequest& request) const {
    const auto url = request.url;
    const auto scheme = scheme_of(url);
    // Judged without the login rule: the local origin stays out of secondary windows even when
    // the address carries user information.
    if (!bridge_.empty() && net::origin_of(inner_address(url)) == bridge_ &&
        (request.target == LinkTarget::NewWindow || request.target == LinkTarget::Popup)) {
        return LinkAction::Refuse;
    }
    if (is_own(url)) return request.target == LinkTarget::NewWindow ? LinkAction::Popup : LinkAction::Stay;
    if (is_handed_over(scheme)) return LinkAction::OpenInSystem;
    switch (request.target) {
        case LinkTarget::MainWindow:
            if (is_web(scheme)) return LinkAction::OpenInSystem;
            // A blank document replaces nothing of the app's; a page of data or a foreign blob
            // would show content under no origin of ours.
            return url == "about:blank" ? LinkAction::Stay : LinkAction::Refuse;
        case LinkTarget::Popup:
            // A sign-in popup walks through the identity provider's pages; any other popup
            // stays only while it shows an own page (or a blank one), else it leaves for the
            // browser.
            if (url == "about:blank") return LinkAction::Stay;
            if (is_web(scheme)) return request.window_features ? LinkAction::Stay : LinkAction::OpenInSystem;
            return LinkAction::Refuse;
        case LinkTarget::Frame:
            return is_web(scheme) || is_inert(scheme) ? LinkAction::Stay : LinkAction::Refuse;
        case LinkTarget::NewWindow:
            // An empty or blank window belongs to its opener until the opener sends it elsewhere.
            if (url.empty() || url == "about:blank") return LinkAction::Popup;
            if (is_web(scheme)) return request.window_features ? LinkAction::Popup : LinkAction::OpenInSystem;
            return LinkAction::Refuse;
    }
    return LinkAction::Refuse;
}

}  // namespace vantil::shell
