#include "manifest/manifest_builder.hpp"

#include <charconv>

#include "manifest/command_names.hpp"
#include "manifest/default_window_icon.hpp"
#include "manifest/product_identity.hpp"
#include "net/url.hpp"

namespace vantil::manifest {

namespace {

// The origin must parse as an absolute URL and keep the form the rest of the program relies
// on: https, a host, and nothing after the final "/".
std::expected<void, std::string> check_origin(std::string_view origin) {
    const std::string text(origin);
    const auto bad = [&] {
        return std::unexpected("the hosted origin \"" + text + "\" is not an https URL ending in \"/\"");
    };
    // The parser's reading counts, not only the text's: a backslash is a slash to it, as to the
    // web view, so "https://host\path/" names a path, not a host.
    const auto url = net::parse_absolute_url(text);
    if (!url || url->scheme != "https" || url->host.empty() || url->path != "/") return bad();
    if (!text.ends_with('/') || text.find_first_of("?#", 8) != std::string::npos) return bad();
    const auto host_end = text.find('/', 8);
    if (host_end != text.size() - 1) return bad();
    return {};
}

std::expected<void, std::string> split_version(std::string_view version, PackageInfo& package) {
    std::uint64_t* parts[] = {&package.major, &package.minor, &package.patch};
    std::string_view rest = version;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = i < 2 ? rest.find('.') : rest.size();
        if (dot == std::string_view::npos) break;
        const auto number = rest.substr(0, dot);
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), *parts[i]);
        if (number.empty() || ec != std::errc{} || end != number.data() + number.size()) break;
        if (i == 2) return {};
        rest.remove_prefix(dot + 1);
    }
    return std::unexpected("the version \"" + std::string(version) + "\" does not split into three numbers");
}

WindowSpec main_window(std::string_view origin, std::string_view title) {
    WindowSpec w;
    w.label = kMainWindowLabel;
    w.url = origin;
    w.url_is_external = true;
    w.title = title;
    w.width = 1280;
    w.height = 860;
    w.min_width = 400;
    w.min_height = 500;
    return w;
}

std::vector<PermissionDeclaration> declarations() {
    using namespace commands;
    std::vector<PermissionDeclaration> out = {
        {"core:path:default", {}, {}},
        {"core:event:default", {}, {}},
        {"core:window:default", {std::string(kWindowTitle), std::string(kWindowInnerSize)}, {}},
        {"core:webview:default", {}, {}},
        {"core:app:default", {std::string(kAppName), std::string(kAppVersion), std::string(kAppIdentifier)}, {}},
        {"core:image:default", {}, {}},
        {"core:resources:default", {}, {}},
        {"core:menu:default", {}, {}},
        {"core:tray:default", {}, {}},
    };
    // Each component command gets an allow and a deny permission; nothing grants them.
    const auto declare = [&](std::string_view component, std::string_view command) {
        // "updater.check" becomes "updater:allow-check" and "updater:deny-check".
        const std::string short_name(command.substr(command.find('.') + 1));
        const std::string prefix = std::string(component) + ":";
        out.push_back({prefix + "allow-" + short_name, {std::string(command)}, {}});
        out.push_back({prefix + "deny-" + short_name, {}, {std::string(command)}});
    };
    for (const auto command : kUpdater) declare("updater", command);
    for (const auto command : kProcess) declare("process", command);
    return out;
}

}  // namespace

std::string start_page_html(std::string_view origin) {
    return "<!doctype html><meta http-equiv=\"refresh\" content=\"0;url=" + std::string(origin) + "\">\r\n";
}

std::expected<AppManifest, std::string> build_app_manifest(const BuildValues& values) {
    AppManifest m;
    m.product_name = "Vantil Studio";
    m.version = values.version;
    m.identifier = kProductIdentifier;

    if (auto ok = check_origin(values.hosted_origin); !ok) return std::unexpected(ok.error());
    m.windows.push_back(main_window(values.hosted_origin, m.product_name));

    m.frontend_source = "../dist";
    m.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/icon.png", "icons/icon.ico"};

    // The key must equal the name run_studio registers the component under, because settings are
    // looked up by it. The feed path is appended to the origin with no separator added here.
    m.component_settings.emplace(
        "updater", nlohmann::json{{"endpoints", {std::string(values.hosted_origin) + std::string(kUpdateFeedPath)}},
                                  {"pubkey", std::string(values.update_pubkey)},
                                  {"windows", {{"installMode", "passive"}}}});

    m.package.product_name = m.product_name;
    if (auto ok = split_version(values.version, m.package); !ok) return std::unexpected(ok.error());
    m.package.package_name = "vantil-studio";

    // Any failure leaves the window without a default icon; the start goes on.
    if (auto icon = load_default_window_icon()) m.default_window_icon = std::move(*icon);

    // Each name granted here must also appear in declarations(). The grant names the main window's
    // label and the local context only.
    std::vector<PermissionGrant> grants = {
        {{"core:path:default", "core:event:default", "core:window:default", "core:webview:default", "core:app:default",
          "core:image:default", "core:resources:default", "core:menu:default", "core:tray:default"},
         {std::string(kMainWindowLabel)},
         {},
         {ContextKind::Local, {}}}};
    std::string unknown;
    auto permissions = PermissionSet::resolve(declarations(), std::move(grants), &unknown);
    if (!permissions) return std::unexpected("the permission \"" + unknown + "\" is not declared");
    m.permissions = std::move(*permissions);

    // The store keeps a view, so the start page's bytes must outlive the manifest. As this is the
    // sole entry added here, find_path falls back to it for every path.
    m.assets.add("/index.html", values.start_page);
    return m;
}

}  // namespace vantil::manifest
