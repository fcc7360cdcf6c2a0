// The link rule as a table, on both targets: every kind of address against every place a
// navigation can be asked for.

#include <gtest/gtest.h>

#include "shell/link_rule.hpp"

namespace {

using vantil::shell::LinkAction;
using vantil::shell::LinkRule;
using vantil::shell::LinkTarget;

const LinkRule& rule() {
    static const LinkRule r({"https://studio.vantil-cloud.dev/"}, "vantil://localhost");
    return r;
}

struct Case {
    const char* url;
    LinkAction main_window;
    LinkAction sign_in_popup;  // a secondary window opened with window features
    LinkAction frame;
    LinkAction new_window;           // without window features
    LinkAction new_window_featured;  // with a size, a position or hidden bars
    LinkAction plain_popup;          // a secondary window opened without them
};

constexpr auto S = LinkAction::Stay;
constexpr auto O = LinkAction::OpenInSystem;
constexpr auto R = LinkAction::Refuse;
constexpr auto P = LinkAction::Popup;

const Case kCases[] = {
    // The hosted origin, however it is written, and the local origin stay.
    {"https://studio.vantil-cloud.dev/", S, S, S, P, P, S},
    {"https://studio.vantil-cloud.dev/projects/7?tab=2#top", S, S, S, P, P, S},
    {"HTTPS://Studio.Vantil-Cloud.DEV:443/x", S, S, S, P, P, S},
    {"https://studio%2Evantil-cloud.dev/", S, S, S, P, P, S},
    {"https://studio.vantil-cloud.dev:0443/", S, S, S, P, P, S},
    // The local origin, whose content the bridge serves, never shows in a secondary window.
    {"vantil://localhost/index.html", S, R, S, R, R, R},
    // Nor do documents it made: a blob: or filesystem: address has the origin of its inner one.
    {"blob:vantil://localhost/5e0c1f0a-8d1e-4a55-9e3f-1d2c3b4a5f6e", S, R, S, R, R, R},
    {"BLOB:Vantil://LocalHost/5e0c1f0a", S, R, S, R, R, R},
    {"filesystem:vantil://localhost/temporary/x.html", S, R, S, R, R, R},
    {"filesystem:https://studio.vantil-cloud.dev/temporary/x.html", S, S, S, P, P, S},
    {"filesystem:https://accounts.example.com/temporary/x.html", R, R, R, R, R, R},
    {"blob:blob:vantil://localhost/5e0c1f0a", R, R, S, R, R, R},
    {"blob:https://studio.vantil-cloud.dev/5e0c1f0a-8d1e-4a55-9e3f-1d2c3b4a5f6e", S, S, S, P, P, S},
    // The same host under another scheme or port, or with user information, is another origin.
    {"http://studio.vantil-cloud.dev/", O, S, S, O, P, O},
    {"https://studio.vantil-cloud.dev:8443/", O, S, S, O, P, O},
    {"https://user@studio.vantil-cloud.dev/", O, S, S, O, P, O},
    {"https://studio.vantil-cloud.dev.evil.example/", O, S, S, O, P, O},
    // Other web pages leave for the system's browser, unless a sign-in popup walks through them.
    {"https://accounts.example.com/signin", O, S, S, O, P, O},
    {"http://127.0.0.1:8080/", O, S, S, O, P, O},
    // Mail and phone links go to the system's handler from anywhere.
    {"mailto:team@vantil-cloud.dev?subject=Hi", O, O, O, O, O, O},
    {"MAILTO:team@vantil-cloud.dev", O, O, O, O, O, O},
    {"tel:+41441234567", O, O, O, O, O, O},
    // Blank documents and documents without a server.
    {"about:blank", S, S, S, P, P, S},
    {"", R, R, R, P, P, R},
    {"about:srcdoc", R, R, S, R, R, R},
    {"data:text/html,<p>hi", R, R, S, R, R, R},
    {"blob:https://accounts.example.com/1234", R, R, S, R, R, R},
    // Every other scheme is refused: local files, scripts, programs registered for a scheme.
    {"file:///etc/passwd", R, R, R, R, R, R},
    {"javascript:alert(1)", R, R, R, R, R, R},
    {"vscode://file/home/user/.bashrc", R, R, R, R, R, R},
    {"ms-settings:privacy", R, R, R, R, R, R},
    {"ftp://files.example.com/", R, R, R, R, R, R},
    {"smb://server/share", R, R, R, R, R, R},
    {"vantil://elsewhere/", R, R, R, R, R, R},
    {"not a url", R, R, R, R, R, R},
};

const char* name(LinkAction a) {
    switch (a) {
        case LinkAction::Stay:
            return "Stay";
        case LinkAction::OpenInSystem:
            return "OpenInSystem";
        case LinkAction::Refuse:
            return "Refuse";
        case LinkAction::Popup:
            return "Popup";
    }
    return "?";
}

TEST(LinkRule, EveryAddressInEveryPlace) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        EXPECT_STREQ(name(rule().decide({c.url, LinkTarget::MainWindow})), name(c.main_window));
        EXPECT_STREQ(name(rule().decide({c.url, LinkTarget::Popup, true})), name(c.sign_in_popup));
        EXPECT_STREQ(name(rule().decide({c.url, LinkTarget::Popup, false})), name(c.plain_popup));
        EXPECT_STREQ(name(rule().decide({c.url, LinkTarget::Frame})), name(c.frame));
        EXPECT_STREQ(name(rule().decide({c.url, LinkTarget::NewWindow, false})), name(c.new_window));
        EXPECT_STREQ(name(rule().decide({c.url, LinkTarget::NewWindow, true})), name(c.new_window_featured));
    }
}

TEST(LinkRule, OriginsAreComparedNormalised) {
    struct OriginCase {
        const char* url;
        const char* origin;
    };
    const OriginCase cases[] = {
        {"https://Example.COM:443/a", "https://example.com"},
        {"http://example.com:80", "http://example.com"},
        {"http://example.com:8080/x", "http://example.com:8080"},
        {"https://[::1]:443/", "https://[::1]"},
        {"https://[::1]/", "https://[::1]"},
        {"https://[::1]:8443/", "https://[::1]:8443"},
        {"https://a@example.com/", ""},
        {"https:///path", "https://path"},
        {"mailto:x@example.com", ""},
        {"https://example.com\\evil", "https://example.com"},
    };
    for (const auto& c : cases) EXPECT_EQ(vantil::shell::trusted_origin(c.url), c.origin) << c.url;
}

TEST(LinkRule, NoOwnOriginKeepsNothing) {
    const LinkRule none({"not an origin"});
    EXPECT_EQ(none.decide({"https://studio.vantil-cloud.dev/", LinkTarget::MainWindow}), LinkAction::OpenInSystem);
    EXPECT_FALSE(none.is_own("not an origin"));
}

}  // namespace
