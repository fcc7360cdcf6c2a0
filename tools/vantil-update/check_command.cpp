// vantil-update check: runs the program's own settings check, feed client and (with --download)
// the package download and signature check, and says what the silent program would do.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "commands.hpp"
#include "file_io.hpp"
#include "manifest/product_identity.hpp"
#include "net/url.hpp"
#include "os/excerpt.hpp"
#include "os/terminal.hpp"
#include "output.hpp"
#include "update/feed/update_feed_client.hpp"
#include "update/package_downloader.hpp"
#include "update/package_kind.hpp"
#include "update/update_settings_reader.hpp"

namespace vantil::tool {
namespace {

// Turns the command line into feed client options and a settings section, asks the feed and
// reports the answer. run works in a fixed order: it validates the arguments, reads the settings,
// creates the client, checks, and with --download fetches the offered package and may save it.
// Plain runs put results on stdout and progress on stderr; with --json a single object is printed
// at the end instead. Endpoint reports arrive through a callback during the check, so their list
// is complete only once check has returned. check_command ties run to its options and usage text
// for the frame in command.cpp.
constexpr const char* kUsage =
    "usage: vantil-update check --endpoint URL [--endpoint URL]... --current-version V\n"
    "                           [--target NAME] [--arch NAME] [--package-kind KIND]\n"
    "                           [--header \"Name: value\"]... [--timeout SECONDS] [--proxy URL | --no-proxy]\n"
    "                           [--allow-downgrades] [--insecure-transport] [--bucket N]\n"
    "                           [--accept-invalid-certs] [--accept-invalid-hostnames] [--cacert FILE]\n"
    "                           [--download (--pubkey TEXT | --pubkey-file FILE) [--require-signed-version]\n"
    "                            [--output FILE]] [--json]\n"
    "Asks the feed as the program would (target \"windows\", architecture \"x86_64\", the package kind\n"
    "of this build unless --package-kind names another) from this machine, or as an installation in\n"
    "staged-rollout bucket N (0 to 99) with --bucket. Exit 0: an update is offered (and verified\n"
    "with --download), 3: no update, 1: an update error, 2: bad usage.\n";

// Strips blanks and tabs only; a text made of nothing else comes back empty, which the --header
// check relies on to refuse a blank name.
std::string trim(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Goes to stderr so that stdout carries just the result. It also serves as the feed client's
// observer.
void say(const std::string& line) {
    std::fprintf(stderr, "vantil-update: %s\n", line.c_str());
}

// Progress on a terminal only, at most a few times a second.
class Progress {
  public:
    explicit Progress(bool enabled) : enabled_(enabled) {}
    // Counts the bytes even when nothing is shown, then redraws only if 200 ms have passed since
    // the last draw, so that small chunks do not flood the terminal.
    void chunk(std::size_t length, std::optional<std::uint64_t> total) {
        received_ += length;
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        show(total);
    }
    // Draws once more regardless of the 200 ms limit, since the last chunks may have been skipped,
    // and ends the line so that later output starts on a fresh one.
    void finish() {
        if (!enabled_) return;
        show(std::nullopt);
        std::fputc('\n', stderr);
    }
    [[nodiscard]] std::uint64_t received() const { return received_; }

  private:
    void show(std::optional<std::uint64_t> total) const {
        const double mib = static_cast<double>(received_) / (1024.0 * 1024.0);
        // A missing or zero total gets the short form, which also avoids dividing by zero. With
        // 5242880 of 10485760 bytes the line reads 5.0 of 10.0 MiB and 50%.
        if (total && *total > 0) {
            std::fprintf(stderr, "\rdownloaded %.1f of %.1f MiB (%3.0f%%)", mib,
                         static_cast<double>(*total) / (1024.0 * 1024.0),
                         100.0 * static_cast<double>(received_) / static_cast<double>(*total));
        } else {
            std::fprintf(stderr, "\rdownloaded %.1f MiB", mib);
        }
        std::fflush(stderr);
    }
    bool enabled_;
    std::uint64_t received_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

// Absent notes and dates become null rather than being left out, so the object has the same keys
// for every offer.
nlohmann::json offer_json(const update::UpdateOffer& offer) {
    const auto text_or_null = [](const std::optional<std::string>& value) {
        return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    };
    return {{"version", offer.version},
            {"current_version", offer.current_version},
            {"target", offer.target},
            {"url", offer.download_url},
            {"signature", offer.signature},
            {"notes", text_or_null(offer.notes)},
            {"pub_date", text_or_null(offer.pub_date)},
            {"platform_key", offer.platform_key}};
}

std::string_view proxy_source_name(net::ProxyUse::Source source) {
    // There is no default case, so compilers can warn when an enumerator is added without a name
    // here. The return after the switch covers values outside the enumeration.
    switch (source) {
        case net::ProxyUse::Source::None:
            return "none";
        case net::ProxyUse::Source::Explicit:
            return "given";
        case net::ProxyUse::Source::Environment:
            return "environment";
        case net::ProxyUse::Source::System:
            return "system";
        case net::ProxyUse::Source::Disabled:
            return "off";
        case net::ProxyUse::Source::Exempted:
            return "exempted";
    }
    return "none";
}

// {"url", "proxy": {"source", "url"}, "status", "outcome", "message"}: what one endpoint answered;
// the proxy also has "detail" when the system's settings decided.
nlohmann::json endpoint_json(const update::EndpointReport& report) {
    // The report marks an absent text by an empty string; the JSON says null, so readers need not
    // treat an empty text as a special case.
    const auto or_null = [](const std::string& text) {
        return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
    };
    nlohmann::json proxy = {{"source", proxy_source_name(report.proxy.source)}, {"url", or_null(report.proxy.url)}};
    if (!report.proxy.detail.empty()) proxy["detail"] = report.proxy.detail;
    return {{"url", report.url},
            {"proxy", std::move(proxy)},
            {"status", report.status ? nlohmann::json(*report.status) : nlohmann::json(nullptr)},
            {"outcome", update::outcome_name(report.outcome)},
            {"message", or_null(report.message)}};
}

// Returns 0 or 3 as the exit code, or a Failure that run_command prints. Argument mistakes are
// found before the feed is asked, so bad usage causes no request.
CommandResult run(const ParsedArgs& a) {
    if (!a.positional().empty()) return usage_problem("unexpected argument " + os::excerpt(a.positional().front()));
    const bool json = a.flag("--json");
    const auto endpoints = a.values("--endpoint");
    if (endpoints.empty()) return usage_problem("--endpoint is required");
    const auto current_text = a.value("--current-version");
    if (!current_text) return usage_problem("--current-version is required");
    const auto current = update::SemanticVersion::parse(*current_text);
    if (!current) return usage_problem("--current-version: " + current.error());
    if (a.flag("--proxy") && a.flag("--no-proxy")) return usage_problem("--proxy and --no-proxy exclude each other");
    const bool download = a.flag("--download");
    // The key is optional for a plain check, so this rule lives here and not in the command's
    // alternatives, which cannot depend on another option.
    if (download && !a.flag("--pubkey") && !a.flag("--pubkey-file"))
        return usage_problem("--download needs --pubkey or --pubkey-file");
    if (!download && (a.flag("--output") || a.flag("--require-signed-version")))
        return usage_problem("--output and --require-signed-version need --download");

    update::FeedClientOptions options{.current_version = *current,
                                      .extra_trust_anchor = a.value("--cacert").value_or("")};
    for (const auto& header : a.values("--header")) {
        // The first colon splits the header, so a value may hold more of them: "X-Ref: a:b" gives
        // the name "X-Ref" and the value "a:b". An empty value is accepted, an empty name is not.
        const auto colon = header.find(':');
        if (colon == std::string::npos || trim(header.substr(0, colon)).empty())
            return usage_problem("--header must look like \"Name: value\", got \"" + os::excerpt(header) + "\"");
        options.registration.headers.push_back({trim(header.substr(0, colon)), trim(header.substr(colon + 1))});
    }
    options.registration.target = a.value("--target");
    options.arch = a.value("--arch");
    if (const auto kind = a.value("--package-kind")) options.package_kind = update::package_kind_from_name(*kind);
    if (const auto timeout = a.value("--timeout")) {
        double seconds = 0;
        std::size_t used = 0;
        try {
            seconds = std::stod(*timeout, &used);
        } catch (const std::exception&) {
            // stod throws on text without a number and on a value out of range. Zero here differs
            // from the length of a non-empty text, and for an empty one seconds is still 0, so
            // both are refused below.
            used = 0;
        }
        // Comparing used with the length refuses trailing text: "10s" stops after 2 of 3
        // characters. The negated comparison also catches NaN, and the upper limit of 31536000
        // seconds catches infinity and keeps the conversion to milliseconds in range.
        if (used != timeout->size() || !(seconds > 0) || seconds > 86400.0 * 365)
            return usage_problem("--timeout needs a positive number of seconds");
        // Rounded up: a time-out below a millisecond still ends the request.
        options.timeout = std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000.0)));
    }
    if (const auto bucket = a.value("--bucket")) {
        // One or two digits can only mean 0 to 99, so stoul cannot throw below and needs no range
        // test: "07" gives 7, while "100" fails on its length and "-1" on its sign.
        if (bucket->empty() || bucket->size() > 2 || bucket->find_first_not_of("0123456789") != std::string::npos)
            return usage_problem("--bucket needs a whole number from 0 to 99");
        options.rollout_bucket = static_cast<unsigned>(std::stoul(*bucket));
    }
    options.product_identifier = manifest::kProductIdentifier;
    options.proxy = a.value("--proxy");
    options.no_proxy = a.flag("--no-proxy");
    const auto pubkey = public_key_text(a);
    // The outer result fails when the key file cannot be read; an inner nullopt just means that no
    // key was given. The failure is passed on as it is, since it already has the type that run
    // returns.
    if (!pubkey) return std::unexpected(pubkey.error());
    if (!json) options.observer = say;
    nlohmann::json endpoints_asked = nlohmann::json::array();
    // The callback moves into the client with the options but refers to the local array, which is
    // declared earlier than the client and so outlives it.
    options.on_endpoint = [&](const update::EndpointReport& report) {
        endpoints_asked.push_back(endpoint_json(report));
    };

    // The settings go through the program's own reader and its rules.
    const nlohmann::json section = {
        {"endpoints", endpoints},
        {"pubkey", pubkey->value_or("")},
        {"dangerousInsecureTransportProtocol", a.flag("--insecure-transport")},
        {"dangerousAcceptInvalidCerts", a.flag("--accept-invalid-certs")},
        {"dangerousAcceptInvalidHostnames", a.flag("--accept-invalid-hostnames")},
        {"requireSignedVersion", a.flag("--require-signed-version")},
        {"allowDowngrades", a.flag("--allow-downgrades")},
    };
    const auto settings = update::read_update_settings(section);
    if (!settings) return command_error(settings.error());
    // A copy, because options is moved into the client below while the download still needs the
    // settings.
    options.settings = *settings;

    if (!json) {
        // This has to come before create, which takes options by move. Without --package-kind the
        // line names the kind of the running build.
        const auto kind = options.package_kind ? *options.package_kind : update::current_package_kind();
        say("package kind: " + std::string(update::package_kind_name(kind)));
    }
    const auto client = update::UpdateFeedClient::create(std::move(options));
    if (!client) return command_error(client.error());
    const auto checked = client->check();
    // The result has three outcomes: an error, a success without an offer, and an offer. An error
    // still carries the endpoint reports gathered so far, so --json shows which ones were tried.
    if (!checked) return command_error(checked.error(), {{"endpoints", endpoints_asked}});
    if (!*checked) {
        if (json) {
            print_json({{"ok", true}, {"update", false}, {"endpoints", endpoints_asked}});
        } else {
            std::fputs("no update\n", stdout);
        }
        // A code of its own lets scripts tell "no update" from an error without reading the
        // output.
        return 3;
    }
    const update::UpdateOffer& offer = **checked;
    // Built now but printed only at the very end, so that a failing download or write leaves the
    // error object as the only JSON on stdout.
    nlohmann::json out = {{"ok", true}, {"update", true}, {"offer", offer_json(offer)}, {"endpoints", endpoints_asked}};
    if (!json) {
        std::printf("update available: %s (running %s)\nplatform key: %s\nurl: %s\n", offer.version.c_str(),
                    offer.current_version.c_str(), offer.platform_key.c_str(), offer.download_url.c_str());
        // stdout may be buffered when it is not a terminal; flushing puts the offer ahead of the
        // download messages written to stderr.
        std::fflush(stdout);
    }
    if (!download) {
        if (json) print_json(out);
        return 0;
    }

    if (!json) say("downloading " + net::redact_url(offer.download_url));
    // Progress is held back for --json and when stderr is redirected, where carriage returns would
    // clutter a log.
    Progress progress(!json && os::is_terminal(os::StandardStream::Error));
    const auto package = update::PackageDownloader::download(
        offer, *settings,
        [&](std::size_t length, std::optional<std::uint64_t> total) { progress.chunk(length, total); },
        [&] { progress.finish(); });
    if (!package) return command_error(package.error());
    // The file is written only once the download has returned a package, so a refused one never
    // reaches the output path. A failed write ends the command before anything is reported as
    // verified.
    if (const auto path = a.value("--output")) {
        if (const auto written = write_whole_file(*path, package->bytes()); !written)
            return command_error(update::ErrorKind::Io, written.error());
    }
    if (json) {
        out["verified"] = true;
        print_json(out);
    } else {
        std::printf("verified: %zu bytes signed by the given key for version %s\n", package->size(),
                    offer.version.c_str());
    }
    return 0;
}

}  // namespace

// The table row for this command. Options written with "..." may be repeated, and --help is added
// by run_command. The key pair is passed as not required, so the frame refuses only both together;
// run asks for one when --download is given.
Command check_command() {
    return {.name = "check",
            .summary = "ask an update feed (and optionally download and verify the offer)",
            .usage = kUsage,
            .options = {"--endpoint URL...",
                        "--current-version V",
                        "--target NAME",
                        "--arch NAME",
                        "--package-kind KIND",
                        "--header HEADER...",
                        "--timeout SECONDS",
                        "--proxy URL",
                        "--no-proxy",
                        "--allow-downgrades",
                        "--bucket N",
                        "--insecure-transport",
                        "--accept-invalid-certs",
                        "--accept-invalid-hostnames",
                        "--cacert FILE",
                        "--download",
                        "--pubkey TEXT",
                        "--pubkey-file FILE",
                        "--require-signed-version",
                        "--output FILE",
                        "--json"},
            .alternatives = {public_key_options(false)},
            .run = run};
}

}  // namespace vantil::tool
