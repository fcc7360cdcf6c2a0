// The compiled-in manifest: its values, its built-in content, its permission set and the
// permission rule, and the build failures that end the start-up.

#include <gtest/gtest.h>

#include "manifest/build_values.hpp"
#include "manifest/manifest_builder.hpp"

namespace {

using namespace vantil::manifest;

// Checks the application manifest built from the compiled-in values, the asset lookup and decoding
// behind it, and the rule that decides which caller may run which command. product() runs the
// whole build anew at each call, so the tests share no manifest. The asset and permission tests
// look at the product's real content first, then use small hand-made stores and declarations for
// cases the product does not contain. The last test feeds altered values to the builder and
// expects it to refuse them.
AppManifest product() {
    auto built = build_app_manifest(compiled_build_values());
    EXPECT_TRUE(built) << built.error();
    return std::move(*built);
}

TEST(ManifestValues, IdentityWindowAndBundle) {
    const auto m = product();
    EXPECT_EQ(m.product_name, "Vantil Studio");
    EXPECT_EQ(m.version, "2.6.0");
    EXPECT_EQ(m.identifier, "dev.orlem.vantilstudio");
    EXPECT_EQ(m.package.package_name, "vantil-studio");
    // The numeric parts must agree with the version text "2.6.0" above.
    EXPECT_EQ(m.package.major, 2u);
    EXPECT_EQ(m.package.minor, 6u);
    EXPECT_EQ(m.package.patch, 0u);
    EXPECT_EQ(m.frontend_source, "../dist");
    // Vectors compare in order, so the order of the icons is checked along with their names.
    EXPECT_EQ(m.bundle.icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/icon.png", "icons/icon.ico"}));

    // An assertion rather than an expectation, because the next line takes the first element.
    ASSERT_EQ(m.windows.size(), 1u);
    const auto& w = m.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "https://studio.vantil-cloud.dev/");
    EXPECT_TRUE(w.url_is_external);
    EXPECT_EQ(w.title, "Vantil Studio");
    EXPECT_EQ(w.width, 1280);
    EXPECT_EQ(w.height, 860);
    EXPECT_EQ(w.min_width, 400);
    EXPECT_EQ(w.min_height, 500);
    // None of the four is set: the window has no upper size limit and no fixed position.
    EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
    EXPECT_FALSE(w.center);
    EXPECT_TRUE(w.create);
    EXPECT_FALSE(w.use_https_scheme);
}

TEST(ManifestValues, UpdaterSectionHoldsExactlyTheThreeKeys) {
    const auto m = product();
    EXPECT_EQ(m.component_settings.size(), 1u);
    const auto* section = m.settings_for("updater");
    // settings_for gives a null pointer for a component without a section, as "process" shows
    // below, so this has to hold before the section is read.
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(m.settings_for("process"), nullptr);
    EXPECT_EQ((*section)["endpoints"],
              nlohmann::json::array({"https://studio.vantil-cloud.dev/downloads/latest.json"}));
    EXPECT_EQ((*section)["windows"], (nlohmann::json{{"installMode", "passive"}}));
    // With the three keys read in this test, a size of 3 rules out a further one.
    EXPECT_EQ(section->size(), 3u);
    const auto key = (*section)["pubkey"].get<std::string>();
    // 152 is a multiple of 4, so this length is whole base64 groups, 38 of them. The next line
    // checks that the last group needs no padding.
    EXPECT_EQ(key.size(), 152u);
    EXPECT_NE(key.back(), '=');
    EXPECT_TRUE(key.starts_with(
        "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk"));  // "untrusted comment: minisign public key"
}

TEST(ManifestAssets, EveryPathYieldsTheStartPage) {
    const auto m = product();
    const std::string expected = start_page_html("https://studio.vantil-cloud.dev/");
    // Pins the page's exact length, so a change to the template is noticed even though both sides
    // of the comparison below would change together.
    ASSERT_EQ(expected.size(), 93u);
    EXPECT_EQ(m.assets.size(), 1u);
    EXPECT_TRUE(m.assets.global_csp_hashes.empty());
    EXPECT_TRUE(m.assets.html_csp_hashes.empty());
    // The store holds one page, so paths without a file of their own, the empty path and the
    // doubled slash must all fall back to it.
    for (const char* path : {"/", "/index.html", "/index", "/names/nothing", "", "/dir/", "//index.html"}) {
        const auto page = m.assets.get(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(std::string(page->begin(), page->end()), expected) << path;
    }
}

// A request is tried as it stands, then with ".html" added, then as a directory with
// "/index.html", and last as the root's "/index.html". So "/b" misses "/b", finds "/b.html" and
// stops, while "/zzz" misses the first three and gets the root page.
TEST(ManifestAssets, LookupOrderPrefersTheRequestedPath) {
    AssetStore store;
    const auto page = product().assets.compressed("/index.html");
    // The same compressed page goes under each key, since the test looks at the key found and not
    // at the content.
    for (const char* key : {"/a", "/b.html", "/c/index.html", "/index.html"}) store.add(key, page);
    struct Case {
        const char* request;
        const char* found;
    };
    for (const auto& c : {Case{"/a", "/a"}, Case{"/b", "/b.html"}, Case{"/c", "/c/index.html"},
                          Case{"/c/", "/c/index.html"}, Case{"/zzz", "/index.html"}}) {
        EXPECT_EQ(store.find_path(c.request), c.found) << c.request;
    }
    // With no root page to fall back to, the lookup gives nothing instead of a default name.
    EXPECT_EQ(AssetStore{}.find_path("/"), std::nullopt);
}

// Decoding must use up exactly the whole input: one byte missing, one byte too many and bytes that
// form no stream are all refused, while the untouched page passes first.
TEST(ManifestAssets, CorruptOrTruncatedBrotliIsRefused) {
    const auto page = product().assets.compressed("/index.html");
    ASSERT_FALSE(page.empty());
    EXPECT_TRUE(brotli_decode(page));
    EXPECT_FALSE(brotli_decode(page.first(page.size() - 1)));
    std::vector<unsigned char> trailing(page.begin(), page.end());
    trailing.push_back(0);
    EXPECT_FALSE(brotli_decode(trailing));
    EXPECT_FALSE(brotli_decode(std::vector<unsigned char>{0xff, 0xff, 0xff}));
}

TEST(ManifestPermissions, GrantsOnlyTheShellCommandsToLocalContentInMain) {
    const auto m = product();
    const auto& p = m.permissions;
    EXPECT_TRUE(p.denied.empty());
    std::vector<std::string> names;
    for (const auto& [command, entries] : p.allowed) {
        names.push_back(command);
        // Ends the test on an empty list before entries[0] is read.
        ASSERT_EQ(entries.size(), 1u) << command;
        EXPECT_EQ(entries[0].context.kind, ContextKind::Local);
        EXPECT_EQ(entries[0].windows, std::vector<std::string>{"main"});
        EXPECT_TRUE(entries[0].webviews.empty());
        EXPECT_FALSE(entries[0].scope);
    }
    // The names are compared in the order the loop met them, so this also relies on p.allowed
    // being walked in alphabetical order.
    EXPECT_EQ(names, (std::vector<std::string>{"app.identifier", "app.name", "app.version", "window.inner_size",
                                               "window.title"}));
    ASSERT_EQ(p.grants.size(), 1u);
    // Nine permissions are granted while five commands come out as allowed, so the two counts are
    // not expected to match.
    EXPECT_EQ(p.grants[0].permissions.size(), 9u);
}

TEST(ManifestPermissions, CallerTable) {
    const auto m = product();
    // A caller is given as: local content or not, its URL, its window label and its web-view
    // label. The three callers differ from the first in label or in origin, so a refusal can be
    // put down to one of these.
    const Caller local_main{true, "vantil://localhost/", "main", "main"};
    const Caller local_other{true, "vantil://localhost/", "other", "other"};
    const Caller hosted_main{false, "https://studio.vantil-cloud.dev/", "main", "main"};
    struct Case {
        const char* command;
        Caller caller;
        bool allowed;
    };
    const Case cases[] = {
        {"app.name", local_main, true},
        {"window.title", local_main, true},
        {"app.name", local_other, false},
        {"app.name", hosted_main, false},
        {"window.inner_size", hosted_main, false},
        {"updater.check", local_main, false},
        {"updater.install", local_main, false},
        {"process.exit", local_main, false},
        {"process.restart", local_main, false},
        {"process.exit", hosted_main, false},
        {"unknown", local_main, false},
    };
    // A refusal covers both cases in the table: a command that is allowed to somebody else, and
    // one that has no entry for this caller at all.
    for (const auto& c : cases) EXPECT_EQ(m.permissions.allows(c.command, c.caller), c.allowed) << c.command;
}

TEST(PermissionRule, DeniedEntriesWinAndRemoteEntriesNeedTheirPattern) {
    // Each declaration holds a name, the commands it allows and the commands it denies.
    const std::vector<PermissionDeclaration> decls = {{"x:allow", {"x.run"}, {}}, {"x:deny", {}, {"x.run"}}};
    const ExecutionContext remote{ContextKind::Remote, "https://*.example.org/*"};
    // A grant lists permission names, window patterns, web-view patterns and the context it holds
    // in.
    auto remote_only = PermissionSet::resolve(decls, {{{"x:allow"}, {"main"}, {}, remote}});
    ASSERT_TRUE(remote_only);
    EXPECT_TRUE(remote_only->allows("x.run", {false, "https://a.example.org/page", "main", ""}));
    // Same window, but the host does not fit the pattern.
    EXPECT_FALSE(remote_only->allows("x.run", {false, "https://example.com/page", "main", ""}));
    // The URL fits, but the caller is local content, and a remote entry does not apply to it.
    EXPECT_FALSE(remote_only->allows("x.run", {true, "https://a.example.org/page", "main", ""}));
    // A web-view pattern is enough when the window pattern does not match.
    auto by_webview = PermissionSet::resolve(decls, {{{"x:allow"}, {}, {"side"}, remote}});
    EXPECT_TRUE(by_webview->allows("x.run", {false, "https://a.example.org/", "main", "side"}));

    // Both grants match this caller; the denial wins although its window pattern "*" is less
    // specific than "main".
    auto denied = PermissionSet::resolve(decls, {{{"x:allow"}, {"main"}, {}, remote}, {{"x:deny"}, {"*"}, {}, remote}});
    EXPECT_FALSE(denied->allows("x.run", {false, "https://a.example.org/page", "main", ""}));

    std::string unknown;
    // A grant that names an undeclared permission makes the whole resolution fail and writes the
    // name to the string passed in.
    EXPECT_FALSE(PermissionSet::resolve(decls, {{{"x:nope"}, {"main"}, {}, {}}}, &unknown));
    EXPECT_EQ(unknown, "x:nope");
}

TEST(PermissionRule, PatternTable) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // A star stands for any run of characters, also an empty one, and the pattern must cover the
    // whole text. In "abxbc" the second star takes "xb" and the final c still fits; "acb" fails
    // because it does not end in c.
    const Case cases[] = {{"main", "main", true},   {"main", "main2", false}, {"main", "mai", false},
                          {"*", "", true},          {"m*n", "main", true},    {"*in", "main", true},
                          {"a*b*c", "abxbc", true}, {"a*b*c", "acb", false},  {"", "", true},
                          {"", "x", false}};
    for (const auto& c : cases) EXPECT_EQ(pattern_matches(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST(ManifestBuild, BadOriginOrVersionFails) {
    auto values = compiled_build_values();
    // The accepted form is https, a host and a closing slash with nothing after it. The list
    // breaks this with another scheme, a space, a path, no slash, a query, no host and no scheme.
    for (const char* origin : {"http://studio.vantil-cloud.dev/", "https://studio vantil.dev/", "https://host/path/",
                               "https://host", "https://host/?q", "https:///", "studio.vantil-cloud.dev/"}) {
        values.hosted_origin = origin;
        EXPECT_FALSE(build_app_manifest(values)) << origin;
    }
    // Starts again from good values; otherwise the bad origin left by the loop would make the
    // version cases fail for the wrong reason.
    values = compiled_build_values();
    // A version is exactly three plain numbers. The list has too few and too many parts, a letter,
    // a sign, an empty part and a number too large for 64 bits.
    for (const char* version : {"2.6", "2.6.x", "", "2.6.0.1", "-1.2.3", "2..0", "99999999999999999999.0.0"}) {
        values.version = version;
        EXPECT_FALSE(build_app_manifest(values)) << version;
    }
    // Shows that parts of several digits pass and that the other values were not what made the
    // loop's builds fail.
    values.version = "10.20.30";
    EXPECT_TRUE(build_app_manifest(values));
}

}  // namespace
