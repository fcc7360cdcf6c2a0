#include "shell/link_rule.hpp"

#include <algorithm>
#include <cctype>

#include "net/url.hpp"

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

// The origin the rule judges an address by: a blob: or filesystem: address has the origin of
// the address inside it, so a document the local origin made stays the local origin's. The
// address is read in its canonical form where it has one, so that a host spelt with escapes or
// a port with leading zeros is the origin the web view takes it for.
std::string origin_for_rule(std::string_view url) {
    const auto scheme = scheme_of(url);
    if (scheme == "blob" || scheme == "filesystem") url.remove_prefix(scheme.size() + 1);
    if (const auto canonical = net::parse_absolute_url(url)) return normalized_origin(canonical->text);
    return normalized_origin(url);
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

std::string normalized_origin(std::string_view url) {
    const auto scheme = scheme_of(url);
    if (scheme.empty() || url.substr(scheme.size(), 3) != "://") return {};
    const auto start = scheme.size() + 3;
    const auto end = url.find_first_of("/?#\\", start);
    auto authority = lower(url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    // User information never belongs to an origin; an address that carries some is not ours.
    if (authority.empty() || authority.find('@') != std::string::npos) return {};
    const auto port_colon = authority.rfind(':');
    if (port_colon != std::string::npos && authority.find(']', port_colon) == std::string::npos) {
        const auto port = std::string_view(authority).substr(port_colon + 1);
        if (port.empty() || (scheme == "https" && port == "443") || (scheme == "http" && port == "80"))
            authority.resize(port_colon);
    }
    return scheme + "://" + authority;
}

LinkRule::LinkRule(std::vector<std::string> own_origins, std::string bridge_origin)
    : bridge_(normalized_origin(bridge_origin)) {
    if (!bridge_.empty()) own_origins.push_back(bridge_);
    for (const auto& origin : own_origins) {
        if (auto normal = normalized_origin(origin); !normal.empty()) own_.push_back(std::move(normal));
    }
}

bool LinkRule::is_own(std::string_view url) const {
    const auto origin = origin_for_rule(url);
    return !origin.empty() && std::ranges::find(own_, origin) != own_.end();
}

LinkAction LinkRule::decide(const LinkRequest& request) const {
    const auto url = request.url;
    const auto scheme = scheme_of(url);
    if (!bridge_.empty() && origin_for_rule(url) == bridge_ &&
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
