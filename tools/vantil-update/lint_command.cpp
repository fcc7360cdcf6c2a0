// vantil-update lint: reads a live feed or a release document as a shipped build reads it and
// checks what the maker published: the entry each kind of build picks, every entry's signature
// (readable, made by the right key, for the document's version) and, with --download, every
// package downloaded and verified for real, and whether it carries an Authenticode signature.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "authenticode.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "net/http_status.hpp"
#include "net/url.hpp"
#include "os/excerpt.hpp"
#include "output.hpp"
#include "update/feed/feed_request.hpp"
#include "update/feed/json_duplicates.hpp"
#include "update/feed/offer_selection.hpp"
#include "update/feed/release_document.hpp"
#include "update/package_downloader.hpp"
#include "update/package_kind.hpp"
#include "update/request_options.hpp"
#include "update/signature/minisign_public_key.hpp"
#include "update/signature/minisign_signature.hpp"
#include "update/signature/signed_version.hpp"
#include "update/signature/trusted_keys.hpp"

namespace vantil::tool {
namespace {

constexpr const char* kUsage =
    "usage: vantil-update lint (URL | FILE) (--pubkey TEXT... | --pubkey-file FILE...) [--download]\n"
    "                          [--package-kind KIND]... [--current-version V] [--cacert FILE]\n"
    "                          [--timeout SECONDS] [--json]\n"
    "Reads the feed at URL (as the program asks it) or a release document FILE and checks it:\n"
    "which entry a build of each package kind picks (default: nsis and msi), and for every entry\n"
    "whether its signature decodes, names the given key (one of up to four, during a key rotation)\n"
    "and was made for the document's version, and the share of installations it is rolled out to.\n"
    "  --download         also download every entry's package and verify it as the program does,\n"
    "                     and tell whether it carries an Authenticode signature and whose\n"
    "  --package-kind KIND  the package kinds whose pick is shown (nsis, msi, deb, rpm, appimage, unknown)\n"
    "  --current-version V  also say whether a build of version V is offered this release\n"
    "  --cacert FILE      trust this CA (PEM) as well, for this run only\n"
    "  --json             print one JSON object instead of text\n"
    "Exit 0: no problem found, 1: a problem, 2: bad usage.\n";

// What there is to check, from a feed or from a file. When offers_nothing is set the text is empty
// and run() stops before parsing it; for a file the answer stays empty.
struct Source {
    std::string text;
    bool offers_nothing = false;  // the feed answered 204
    std::string answer;           // where a feed's answer came from and as what, for a body that is no JSON
};

// Asked as the program asks an endpoint, through the same request.
std::expected<Source, std::string> fetch(const std::string& url, const update::RequestOptions& request) {
    // Sorts the reply into three results: a document, the valid answer that there is no update, or
    // an error text. Only the last one makes run() end with a command error.
    update::FeedReply reply = update::request_feed(url, request);
    switch (reply.outcome) {
        case update::FeedReply::Outcome::NoUpdate:
            return Source{{}, true, {}};
        case update::FeedReply::Outcome::Status:
            return std::unexpected("the feed answered " + net::status_with_reason(*reply.status) +
                                   "; the program would try its next endpoint, or give up");
        case update::FeedReply::Outcome::Body:
            return Source{std::move(reply.text), false, update::describe_answer(reply, url)};
        case update::FeedReply::Outcome::RequestFailed:
        // Both leave the switch for the shared return below, where the reply's text serves as the
        // error message instead of as a document.
        case update::FeedReply::Outcome::CheckEnded:
            break;
    }
    return std::unexpected(std::move(reply.text));
}

// Gathers the findings for both kinds of output at once: the JSON object is filled in either mode,
// while text lines appear only without --json, so that stdout then holds a single object. The
// problem count decides the exit code.
struct Report {
    bool json = false;
    nlohmann::json out = nlohmann::json::object();
    int problems = 0;

    void line(const std::string& text) const {
        if (!json) std::printf("%s\n", text.c_str());
    }
    // The first argument is the JSON object the finding belongs to: the whole report or one entry.
    // Its "problems" array comes into being with the first push_back, so the key is missing as
    // long as nothing is wrong, and the loop over the entries relies on that.
    void problem(nlohmann::json& where, const std::string& text) {
        ++problems;
        where["problems"].push_back(text);
        line("  problem: " + text);
    }
    // Const because a warning leaves the count alone: a document with warnings only still gives
    // "ok": true and exit code 0.
    void warning(nlohmann::json& where, const std::string& text) const {
        where["warnings"].push_back(text);
        line("  warning: " + text);
    }
};

// What a downloaded package shows of Authenticode; informative only, since older releases and
// test feeds are unsigned and the program itself never looks at it.
void report_authenticode(const Report& report, nlohmann::json& item, std::span<const unsigned char> package) {
    using State = AuthenticodeFinding::State;
    const auto found = read_authenticode(package);
    const char* state = found.state == State::Signed       ? "signed"
                        : found.state == State::NotSigned  ? "not signed"
                        : found.state == State::Unreadable ? "unreadable"
                                                           : "not applicable";
    // The subject is null in every state but Signed, so a reader of the JSON cannot take an empty
    // name for a signer.
    item["authenticode"] = {
        {"state", state},
        {"subject", found.state == State::Signed ? nlohmann::json(found.subject) : nlohmann::json()},
        {"detail", found.detail}};
    // Used by the first two cases, where the detail is an optional addition. The other two put the
    // detail into the sentence itself.
    const std::string where = found.detail.empty() ? "" : " (" + found.detail + ")";
    switch (found.state) {
        case State::Signed:
            report.line("  Authenticode: signed by " + found.subject + where +
                        "; Windows checks the certificate chain and time stamp");
            break;
        case State::NotSigned:
            report.line("  Authenticode: not signed" + where +
                        "; Windows warns before running it (\"Windows protected your PC\", unknown publisher)");
            break;
        case State::Unreadable:
            report.line("  Authenticode: the signature cannot be read: " + found.detail);
            break;
        case State::NotApplicable:
            report.line("  Authenticode: not applicable (" + found.detail + ")");
            break;
    }
}

// Two ways to fail are kept apart. What makes further checking impossible (bad arguments, an
// undecodable key, an unreachable source, a text that is no release document) returns an error at
// once; a finding about the published content goes through report.problem and the run continues,
// so one run shows as many findings as it can.
CommandResult run(const ParsedArgs& args) {
    if (args.positional().size() != 1) return usage_problem("give exactly one URL or FILE");
    std::vector<std::string> kinds = args.values("--package-kind");
    if (kinds.empty()) kinds = {"nsis", "msi"};
    for (const auto& kind : kinds) {
        // "unknown" is let through by its name, whether or not the lookup finds it. All names are
        // checked here, before any request is made.
        if (kind != "unknown" && !update::package_kind_from_name(kind))
            return usage_problem("--package-kind: unknown package kind \"" + os::excerpt(kind) + "\"");
    }
    std::optional<update::SemanticVersion> current;
    if (const auto text = args.value("--current-version")) {
        auto parsed = update::SemanticVersion::parse(*text);
        if (!parsed) return usage_problem("--current-version: " + parsed.error());
        current = std::move(*parsed);
    }
    std::optional<std::chrono::milliseconds> timeout;
    if (const auto text = args.value("--timeout")) {
        char* end = nullptr;
        const double seconds = std::strtod(text->c_str(), &end);
        // The whole text has to be a number, so "30s" is refused, and so is empty text, which
        // reads as 0. The test is written as !(seconds > 0) because that also catches NaN. The
        // upper bound of one day shuts out infinity and keeps the conversion below within the
        // range of its integer type.
        if (end != text->c_str() + text->size() || !(seconds > 0) || seconds > 86400.0)
            return usage_problem("--timeout needs a positive number of seconds");
        // Adding 0.5 before the cast cuts off the fraction rounds to the nearest millisecond:
        // 0.0126 s gives 12.6 + 0.5 = 13.1, hence 13 ms.
        timeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0 + 0.5));
    }
    Report report;
    report.json = args.flag("--json");
    const auto pubkey = public_key_texts(args);
    if (!pubkey) return std::unexpected(pubkey.error());
    std::vector<update::MinisignPublicKey> keys;
    // Every key is decoded before the feed is asked, and a single bad one ends the run. The
    // decoded list serves the comparison of key ids below; the downloader gets the undivided text
    // through settings.pubkey instead.
    for (const auto text : update::split_trusted_keys(**pubkey)) {
        auto key = update::MinisignPublicKey::decode(text);
        if (!key) return command_error(key.error());
        keys.push_back(*key);
    }
    // Asked as the shipped program asks: its User-Agent, Accept and TLS checks.
    update::RequestOptions request;
    request.timeout = timeout;
    // This one request is used for the feed and is copied into the offer of each download, so
    // --timeout and --cacert hold for both.
    request.extra_trust_anchor = args.value("--cacert").value_or("");
    update::UpdateSettings settings;
    settings.pubkey = **pubkey;

    // A URL is asked as the program asks its endpoint; anything else is a file.
    const std::string& where = args.positional().front();
    const auto url = net::parse_absolute_url(where);
    // The scheme decides, not merely whether the text parses as a URL: anything with a scheme
    // other than http or https is opened as a file.
    const bool remote = url && (url->scheme == "https" || url->scheme == "http");
    auto& out = report.out;
    out["source"] = remote ? url->text : where;
    report.line("source: " + out["source"].get<std::string>());
    // Plain http is counted as a problem but still fetched, so that the rest of the feed can be
    // checked as well. The exit code can then no longer be 0, even if the feed answers 204.
    if (remote && url->scheme != "https")
        report.problem(out, "the program refuses feed endpoints that do not use https");
    std::expected<Source, std::string> source;
    if (remote) {
        source = fetch(url->text, request);
    } else {
        const auto bytes = read_whole_file(where);
        if (bytes) {
            source = Source{std::string(bytes->begin(), bytes->end()), false, {}};
        } else {
            source = std::unexpected(bytes.error());
        }
    }
    // The kind follows the source: a feed that fails is an Http error, an unreadable file an Io
    // error.
    if (!source) return command_error(remote ? update::ErrorKind::Http : update::ErrorKind::Io, source.error());
    // There is no document to check, so the report ends here with "offers_nothing" and without
    // version, picks or entries. It is a success unless the http problem above was noted.
    if (source->offers_nothing) {
        report.line("the feed answers 204: no release is offered to any build");
        out["ok"] = report.problems == 0;
        out["offers_nothing"] = true;
        if (report.json) print_json(out);
        return report.problems == 0 ? 0 : 1;
    }

    const auto parsed = update::parse_json_noting_repeats(source->text);
    // The description of the answer is appended because a body that is no JSON is often some other
    // page. For a file it is empty and adds nothing.
    if (!parsed) return command_error(update::ErrorKind::Http, "not JSON: " + parsed.error() + source->answer);
    const auto manifest = update::read_release_document(*parsed);
    if (!manifest) return command_error(manifest.error());
    const std::string version = manifest->version.text();
    out["version"] = version;
    out["pub_date"] = manifest->pub_date ? nlohmann::json(*manifest->pub_date) : nlohmann::json(nullptr);
    out["has_notes"] = manifest->notes.has_value();
    // A document has one of two shapes: a map of platforms, or one package for all. Whether
    // platforms is set decides this here, in the wording of the picks and in the list of entries.
    out["form"] = manifest->platforms ? "platforms" : "single";
    report.line("version: " + version + (manifest->pub_date ? ", published " + *manifest->pub_date : "") +
                (manifest->notes ? "" : ", no notes"));
    out["rollout"] = manifest->rollout.percent;
    // The percentage is put into the JSON either way, but the text line with the share appears
    // only when the rollout field had no problem.
    if (manifest->rollout.problem) {
        report.problem(out, *manifest->rollout.problem);
    } else {
        report.line(
            "rollout: " + std::to_string(manifest->rollout.percent) + " % of installations" +
            (manifest->rollout.percent < 100 ? " (builds that predate \"rollout\" take it whatever the share)" : ""));
    }
    if (current) {
        // Asks the program's own version rule, with the running version first and the document's
        // second. "Not offered" is information only: it adds no problem, since checking a release
        // against an equal or newer build is legitimate.
        const bool offered = update::default_version_rule(false)(*current, manifest->version);
        out["offered_to_current"] = offered;
        report.line(std::string(offered ? "offered" : "not offered") + " to a running " + current->text() +
                    (offered ? "" : " (not newer)"));
    }

    // The entry a build of each package kind picks, by the feed client's own selection.
    out["picks"] = nlohmann::json::object();
    for (const auto& kind_name : kinds) {
        // One pick for each requested kind. A kind that finds no entry is a problem of the whole
        // document, noted at the top level, and its pick is null in the JSON, so the key is there
        // for every kind asked about.
        const auto pick = update::pick_platform(*manifest, {.kind = update::package_kind_from_name(kind_name)});
        if (pick) {
            const std::string picked = manifest->platforms ? pick->key : pick->key + " (the single package)";
            out["picks"][kind_name] = picked;
            report.line("a build of kind " + kind_name + " picks " + picked);
        } else {
            out["picks"][kind_name] = nullptr;
            report.line("a build of kind " + kind_name + " picks nothing");
            report.problem(out, pick.error().message);
        }
    }

    // Brings both shapes into one list, so that the loop below need not tell them apart. The name
    // given to a single package is for display and is not a key of the document.
    std::vector<std::pair<std::string, update::PlatformEntry>> entries;
    if (manifest->platforms) {
        for (const auto& [k, entry] : *manifest->platforms) entries.emplace_back(k, entry);
    } else {
        // Relies on read_release_document having set the single package whenever there is no
        // platforms map.
        entries.emplace_back("(single package)", *manifest->single);
    }
    out["entries"] = nlohmann::json::array();
    for (const auto& [name, entry] : entries) {
        // Filled in by the checks that follow and added to the report at the end of the loop body.
        // Since push_back stores a copy, adding it earlier would lose the later findings.
        nlohmann::json item = {{"key", name}, {"url", entry.url}};
        report.line("entry " + name + ": " + entry.url);
        // Only a warning, whereas an http feed address is a problem.
        if (const auto scheme = net::parse_absolute_url(entry.url); scheme && scheme->scheme != "https")
            report.warning(item, "the package URL does not use https");
        const auto signature = update::MinisignSignature::decode(entry.signature);
        // An undecodable signature has no key id or trusted comment to look at, so those checks
        // are skipped. The download, if asked for, is still tried.
        if (!signature) {
            report.problem(item, "the signature does not decode: " + signature.error().text());
        } else {
            item["prehashed"] = signature->prehashed;
            item["trusted_comment"] = signature->trusted_comment;
            // Compares key ids only. Whether the signature really fits the package can be told
            // only from the package's bytes, which takes --download. With several keys given, a
            // match with one of them is enough.
            if (std::ranges::find(keys, signature->key_id, &update::MinisignPublicKey::key_id) == keys.end())
                report.problem(item, keys.size() == 1 ? "the signature was made by another key"
                                                      : "the signature was made by none of the given keys");
            if (!signature->prehashed)
                report.warning(item,
                               "a legacy signature over the whole package (vantil-update sign makes pre-hashed ones)");
            const auto signed_version = update::signed_version_field(signature->trusted_comment);
            item["signed_version"] =
                signed_version ? nlohmann::json(std::string(*signed_version)) : nlohmann::json(nullptr);
            // A missing version is a warning because only some builds insist on one. A version
            // that contradicts the document is a problem, for instance a signature made for 1.2.0
            // in a document that says 1.3.0: the usual result of copying an old entry.
            if (!signed_version) {
                report.warning(item, "the signature names no version (refused by builds that require one)");
            } else if (!update::versions_match(*signed_version, version)) {
                report.problem(item,
                               "signed for version " + std::string(*signed_version) + ", the document says " + version);
            }
        }
        // Builds the offer from the entry and hands it to the program's own downloader together
        // with the given keys, so that the outcome is the program's and not a second opinion of
        // this tool.
        if (args.flag("--download")) {
            update::UpdateOffer offer;
            offer.version = version;
            offer.download_url = entry.url;
            offer.signature = entry.signature;
            offer.request = request;
            const auto package = update::PackageDownloader::download(offer, settings, {}, {});
            // The Authenticode report needs the package's bytes, so it is made only for a package
            // that was downloaded and passed verification.
            if (package) {
                item["downloaded"] = {{"ok", true}, {"bytes", package->size()}};
                report.line("  downloaded " + std::to_string(package->size()) + " bytes, verified");
                report_authenticode(report, item, package->bytes());
            } else {
                item["downloaded"] = {{"ok", false}, {"error", error_json(package.error())}};
                report.problem(item, "download: " + std::string(update::kind_name(package.error().kind)) + ": " +
                                         package.error().text());
            }
        }
        // Tests for the key that report.problem creates, so an entry that has only warnings is
        // still called ok.
        if (!item.contains("problems")) report.line("  ok");
        out["entries"].push_back(item);
    }

    // Counts the findings on the document as a whole and those of all entries together.
    out["problems_found"] = report.problems;
    out["ok"] = report.problems == 0;
    if (report.json) {
        print_json(out);
    } else {
        std::printf("%d problem%s found\n", report.problems, report.problems == 1 ? "" : "s");
    }
    // The same condition as "ok" in the JSON, so a script may go by either of them.
    return report.problems == 0 ? 0 : 1;
}

}  // namespace

Command lint_command() {
    return {.name = "lint",
            .summary = "read a feed or a release document as a shipped build would and check every entry",
            .usage = kUsage,
            .options = {"--pubkey TEXT...", "--pubkey-file FILE...", "--download", "--package-kind KIND...",
                        "--current-version V", "--cacert FILE", "--timeout SECONDS", "--json"},
            .alternatives = {public_key_options(true)},
            .run = run};
}

}  // namespace vantil::tool
