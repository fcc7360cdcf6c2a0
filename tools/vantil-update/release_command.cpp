// vantil-update release: writes or updates a feed's release document (latest.json) for one
// version, with an entry per package whose signature is checked before it is published.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "arguments.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "file_name.hpp"
#include "net/url.hpp"
#include "os/excerpt.hpp"
#include "output.hpp"
#include "update/feed/json_duplicates.hpp"
#include "update/feed/release_document.hpp"
#include "update/semantic_version.hpp"
#include "update/signature/base64.hpp"
#include "update/signature/minisign_signature.hpp"
#include "update/signature/package_verifier.hpp"
#include "update/signature/signed_version.hpp"
#include "update/signature/trusted_keys.hpp"

namespace vantil::tool {
namespace {

constexpr const char* kUsage =
    "usage: vantil-update release FEED --version V --base-url URL [--rollout PERCENT]\n"
    "                             [--nsis FILE] [--msi FILE] [--zip FILE] [--platform KEY=FILE]...\n"
    "                             [--notes TEXT | --notes-file FILE] [--pubkey TEXT... | --pubkey-file FILE...]\n"
    "                             [--force] [--json]\n"
    "       vantil-update release FEED --version V --rollout PERCENT [--json]\n"
    "Writes FEED (a latest.json) for version V, or updates it. Each package needs its signature\n"
    "beside it as FILE.minisig (vantil-update sign); its URL is URL followed by the file's name.\n"
    "  --nsis FILE           the NSIS installer: entry \"windows-x86_64-nsis\"\n"
    "  --msi FILE            the Windows Installer package: entry \"windows-x86_64-msi\"\n"
    "  --zip FILE            a ZIP holding the installer: entry \"windows-x86_64\", what builds of an\n"
    "                        unknown package kind pick\n"
    "  --platform KEY=FILE   any other entry\n"
    "  --notes TEXT, --notes-file FILE  the release notes (kept from FEED when it has this version)\n"
    "  --pubkey TEXT, --pubkey-file FILE  also verify every package against this public key; up to four\n"
    "                        (a key rotation), of which the one its signature names must verify it\n"
    "  --rollout PERCENT     offer the release to PERCENT (0 to 100) of the installations; without\n"
    "                        it every installation is offered a new version. Given alone for the\n"
    "                        version FEED holds, it changes only that share (widen, or pause at 0)\n"
    "  --force               write even when V is not newer than FEED's version\n"
    "  --json                print one JSON object instead of text\n"
    "Every signature must name version V. pub_date is the current time. When FEED already holds V,\n"
    "its other entries are kept; otherwise only the packages given here are listed.\n";

// A std::map is walked in key order, so these packages are handled as --msi, --nsis, --zip,
// whatever their order on the command line. A new option needs only a line here, besides the
// option list and the usage text.
const std::map<std::string, std::string> kKindOptions = {
    {"--nsis", "windows-x86_64-nsis"},
    {"--msi", "windows-x86_64-msi"},
    {"--zip", "windows-x86_64"},
};

// The current time in UTC as used for pub_date, to the whole second.
std::string now_rfc3339() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    // What is left after taking off the whole days is the time since midnight: 80000 seconds give
    // 22:13:20.
    const hh_mm_ss time(now - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()));
    return text;
}

// Unreserved characters stay, everything else is percent-encoded: file names hold spaces.
std::string url_encode_name(std::string_view name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned on purpose: a byte of 0x80 or more in a signed char would give a negative index
    // into kDigits below.
    for (const unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high half of the byte comes first, so a space (0x20) becomes %20. A UTF-8
            // character of two bytes becomes two such groups, for example C3 A9 as %C3%A9.
            out += kDigits[c >> 4];
            out += kDigits[c & 0xF];
        }
    }
    return out;
}

// One entry to publish, from a kind option or from --platform alike: the key under "platforms" and
// the path of the local file.
struct Package {
    std::string key;
    std::string file;
};

// The document FEED holds, read by the program's own reader: what is there must stay readable.
struct ExistingDocument {
    // The same document three times over. The text keeps the original key order for
    // change_rollout, the value gives access to keys the reader does not model, and the manifest
    // holds the interpreted version and rollout.
    std::string text;
    nlohmann::json value;
    update::UpdateManifest manifest;
};

Checked<ExistingDocument> read_existing(const std::string& feed_path) {
    const auto bytes = read_whole_file(feed_path);
    if (!bytes) return command_error(update::ErrorKind::Io, bytes.error());
    std::string text(bytes->begin(), bytes->end());
    // Repeated keys are noted while parsing because a plain JSON value no longer shows them, and
    // the reader is given the result with those notes.
    const auto parsed = update::parse_json_noting_repeats(text);
    if (!parsed)
        return command_error(update::ErrorKind::ReleaseDocument, feed_path + " is not JSON: " + parsed.error());
    auto manifest = update::read_release_document(*parsed);
    if (!manifest)
        return command_error(update::ErrorKind::ReleaseDocument,
                             feed_path + " is not a release document: " + manifest.error().text());
    return ExistingDocument{std::move(text), parsed->value, std::move(*manifest)};
}

// Read back by the program's reader before it replaces anything; then written beside FEED and
// renamed over it, so that a reader never sees half a document.
Checked<void> replace_document(const std::string& feed_path, const nlohmann::ordered_json& document) {
    // Indented by two spaces; the same text is reread and then written, so what was checked is
    // what lands on disk.
    const std::string text = document.dump(2) + "\n";
    const auto reread = update::parse_json_noting_repeats(text);
    if (!reread) return command_error(update::ErrorKind::ReleaseDocument, reread.error());
    if (const auto manifest = update::read_release_document(*reread); !manifest) return command_error(manifest.error());
    // Beside FEED and not in a temporary directory, because a rename replaces a file in one step
    // only within one file system.
    const std::string temporary = feed_path + ".part";
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    if (auto written = write_whole_file(temporary, bytes); !written)
        return command_error(update::ErrorKind::Io, written.error());
    std::error_code ec;
    std::filesystem::rename(argument_path(temporary), argument_path(feed_path), ec);
    if (ec) {
        // Taken before the cleanup, since remove reports through the same error code and would
        // overwrite the reason for the failed rename.
        const std::string why = ec.message();
        std::filesystem::remove(argument_path(temporary), ec);
        return command_error(update::ErrorKind::Io, "cannot replace " + feed_path + ": " + why);
    }
    return {};
}

// --rollout without a package: the share of the release FEED already holds, and nothing else.
CommandResult change_rollout(const ParsedArgs& args, const std::string& feed_path,
                             const update::SemanticVersion& version, unsigned rollout) {
    // Refused and not ignored, so that nobody believes new notes or a key had an effect when only
    // the share is written.
    for (const char* option : {"--notes", "--notes-file", "--pubkey", "--pubkey-file", "--force", "--base-url"}) {
        if (args.flag(option))
            return usage_problem(std::string(option) + " needs a package; --rollout alone changes only the share");
    }
    // Tested first for a message about the rollout; read_existing would only report that a file
    // cannot be read.
    if (!std::filesystem::exists(argument_path(feed_path)))
        return command_error(update::ErrorKind::Io, "no release document " + feed_path + " whose rollout could change");
    const auto existing = read_existing(feed_path);
    if (!existing) return std::unexpected(existing.error());
    // The version must be equal, neither older nor newer, so a share meant for one release is not
    // put on another.
    if (existing->manifest.version != version)
        return command_error(update::ErrorKind::ReleaseDocument,
                             feed_path + " holds version " + existing->manifest.version.text() + ", not " +
                                 version.text() + "; give the packages to release " + version.text());
    auto document = nlohmann::ordered_json::parse(existing->text);  // its order and every other key kept
    // Comes from the interpreted manifest, so there is a number to report even when the document
    // has no rollout key.
    const unsigned was = existing->manifest.rollout.percent;
    // The only key assigned: pub_date, notes and platforms stay as they were. An existing key
    // keeps its place, and a missing one is added at the end.
    document["rollout"] = rollout;
    if (const auto written = replace_document(feed_path, document); !written) return std::unexpected(written.error());
    if (args.flag("--json")) {
        print_json({{"ok", true},
                    {"feed", feed_path},
                    {"version", version.text()},
                    {"rollout", rollout},
                    {"previous_rollout", was}});
    } else {
        std::printf("wrote %s: version %s now rolled out to %u %% of installations (was %u %%)\n", feed_path.c_str(),
                    version.text().c_str(), rollout, was);
    }
    return 0;
}

// Works in stages: check the options, read FEED if it exists, check each package and collect its
// entry, merge with what FEED held, then write once. Each failure returns before that single
// write, so FEED is either replaced as a whole or left as it was. A run with --rollout and no
// package branches off to change_rollout early.
CommandResult run(const ParsedArgs& args) {
    if (args.positional().size() != 1) return usage_problem("give exactly one FEED file");
    const std::string feed_path = args.positional().front();
    const auto version_text = args.value("--version");
    if (!version_text) return usage_problem("--version is required");
    // A leading v is dropped first, so "v1.4.0" and "1.4.0" name the same release.
    const auto version = update::SemanticVersion::parse(update::strip_leading_v(*version_text));
    if (!version) return usage_problem("--version: " + version.error());

    std::vector<Package> packages;
    for (const auto& [option, key] : kKindOptions) {
        if (const auto file = args.value(option)) packages.push_back({key, *file});
    }
    for (const auto& spec : args.values("--platform")) {
        // Splits at the first equals sign, so the file name may contain more of them but the key
        // may not. "=a.zip" and "linux=" are both refused.
        const auto eq = spec.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == spec.size())
            return usage_problem("--platform needs KEY=FILE, got \"" + os::excerpt(spec) + "\"");
        packages.push_back({spec.substr(0, eq), spec.substr(eq + 1)});
    }
    // Compares the final keys and not the options, so --msi together with --platform
    // windows-x86_64-msi=FILE is caught as well. Otherwise the later package would silently
    // replace the earlier one.
    for (std::size_t i = 0; i < packages.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (packages[i].key == packages[j].key)
                return usage_problem("the entry \"" + os::excerpt(packages[i].key) + "\" is given twice");
        }
    }
    std::optional<unsigned> rollout;
    if (const auto text = args.value("--rollout")) {
        // The tests run left to right: at most three digits and nothing else, so std::stoul cannot
        // throw or accept a sign or a space. "100" and "007" pass, "101" and "+5" do not.
        if (text->empty() || text->size() > 3 || text->find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(*text) > 100)
            return usage_problem("--rollout needs a whole number from 0 to 100");
        rollout = static_cast<unsigned>(std::stoul(*text));
    }
    if (packages.empty() && !rollout)
        return usage_problem("give at least one package (--nsis, --msi, --zip or --platform)");
    // The check above has already ruled out a missing rollout here, so it can be dereferenced.
    if (packages.empty()) return change_rollout(args, feed_path, *version, *rollout);
    const auto base_text = args.value("--base-url");
    if (!base_text) return usage_problem("--base-url is required");
    std::string base = *base_text;
    if (base.back() != '/') base += '/';
    // Parsed here so that a bad base counts as bad usage before any package is looked at; the full
    // URL of each package is parsed again later.
    const auto base_url = net::parse_absolute_url(base);
    if (!base_url) return usage_problem("--base-url: " + base_url.error());
    const bool json = args.flag("--json");
    // Progress goes to standard error and is silent with --json, which leaves standard output to
    // the final result.
    const auto say = [&](const std::string& line) {
        if (!json) std::fprintf(stderr, "vantil-update: %s\n", line.c_str());
    };
    if (base_url->scheme != "https") say("warning: the packages' URLs do not use https");

    // Holds nothing when no key option was given, which is not an error; the package loop tests
    // for that.
    const auto pubkey = public_key_texts(args);
    if (!pubkey) return std::unexpected(pubkey.error());

    // The existing document, read by the program's own reader: what is there must stay readable.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    // Both stay empty when FEED does not exist, and the later steps read that as a first release.
    std::optional<update::SemanticVersion> previous;
    nlohmann::json previous_value;
    if (std::filesystem::exists(argument_path(feed_path))) {
        const auto existing = read_existing(feed_path);
        if (!existing) return std::unexpected(existing.error());
        previous = existing->manifest.version;
        previous_value = existing->value;
        // Written as "not newer", so an equal version is stopped too: with 1.4.0 in FEED, adding a
        // package to 1.4.0 needs --force.
        if (!(*version > *previous) && !args.flag("--force"))
            return command_error(update::ErrorKind::ReleaseDocument,
                                 "version " + version->text() + " is not newer than " + previous->text() + " in " +
                                     feed_path + "; give --force to write it anyway");
    }
    // Decides what carries over from FEED: the other entries, the notes and the rollout survive
    // only when the version is unchanged.
    const bool same_release = previous && *previous == *version;
    if (rollout) say("rollout: " + std::to_string(*rollout) + " % of installations");

    // Every package's signature is checked as the program would check it before it is listed.
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
    // contains comes first because operator[] on a non-const JSON object would insert a missing
    // key as null.
    if (same_release && previous_value.contains("platforms") && previous_value["platforms"].is_object()) {
        // Copied before the packages are added, so a package given now replaces the old entry with
        // the same key and the others remain.
        for (const auto& [key, value] : previous_value["platforms"].items()) entries[key] = value;
    }
    for (const auto& package : packages) {
        const std::string signature_path = package.file + ".minisig";
        const auto signature_bytes = read_whole_file(signature_path);
        if (!signature_bytes)
            return command_error(update::ErrorKind::Io, signature_bytes.error() + " (sign the package first)");
        // The whole .minisig text is encoded as one Base64 string, the form that goes into the
        // document and that decode and verify take.
        const std::string signature = update::base64_encode(*signature_bytes);
        const auto parsed_signature = update::MinisignSignature::decode(signature);
        if (!parsed_signature) return command_error(parsed_signature.error());
        // The version is read from the trusted comment, which the global signature covers, and not
        // from the untrusted one.
        const auto signed_version = update::signed_version_field(parsed_signature->trusted_comment);
        if (!signed_version)
            return command_error(update::ErrorKind::SignedVersionMissing,
                                 signature_path + " names no version; sign it with vantil-update sign");
        // Tested whether or not a key was given, so a signature file left beside the package from
        // an earlier version is noticed here.
        if (!update::versions_match(*signed_version, version->text()))
            return command_error(update::ErrorKind::SignedVersionMismatch, signature_path + " was signed for version " +
                                                                               std::string(*signed_version) + ", not " +
                                                                               version->text());
        // The package's bytes are needed only for verification, so without a key the file is not
        // opened and its presence is enough.
        if (*pubkey) {
            const auto bytes = map_whole_file(package.file);
            if (!bytes) return command_error(update::ErrorKind::Io, bytes.error());
            // The mapping in bytes must stay alive during this call, because verify reads the
            // package through it.
            if (const auto verified = update::PackageVerifier::verify(
                    bytes->bytes(), signature, update::split_trusted_keys(**pubkey), version->text(), true);
                !verified)
                return command_error(verified.error());
        } else if (!std::filesystem::exists(argument_path(package.file))) {
            return command_error(update::ErrorKind::Io, "no such package: " + package.file);
        }
        // Only the file's name follows the base URL, not its local directory. With a base ending
        // in "/files/", "out/My App.msi" becomes "/files/My%20App.msi".
        const auto url = net::parse_absolute_url(base + url_encode_name(utf8_file_name(package.file)));
        if (!url) return command_error(update::ErrorKind::InvalidUrl, url.error());
        // Publishes the text the URL parser returned and not the joined string.
        entries[package.key] = {{"url", url->text}, {"signature", signature}};
        say(package.key + ": " + url->text);
    }

    // Keys of the existing document that this tool does not manage are kept.
    document["version"] = version->text();
    // The first source that applies wins: the option, the file, the notes FEED holds for this same
    // version, and otherwise null. The key is therefore always written.
    if (const auto notes = args.value("--notes")) {
        document["notes"] = *notes;
    } else if (const auto file = args.value("--notes-file")) {
        const auto bytes = read_whole_file(*file);
        if (!bytes) return command_error(update::ErrorKind::Io, bytes.error());
        // The file's last line ending (or blank lines after the text) is no part of the notes.
        std::string text(bytes->begin(), bytes->end());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        document["notes"] = std::move(text);
    } else if (same_release && previous_value.contains("notes")) {
        // Copied as a JSON value, so notes that were null stay null.
        document["notes"] = previous_value["notes"];
    } else {
        document["notes"] = nullptr;
    }
    // Renewed on each run that gets here, even for the same version; a change of rollout alone
    // leaves it untouched.
    document["pub_date"] = now_rfc3339();
    // The full list, already merged above, so the old "platforms" is not merged again in the loop
    // below.
    document["platforms"] = entries;
    if (rollout) document["rollout"] = *rollout;
    // False when there was no FEED, since the value is then still null.
    if (previous_value.is_object()) {
        for (const auto& [key, value] : previous_value.items()) {
            // This must come after the assignments above, because a key already in the document is
            // taken as newer and kept. "name", "url" and "signature" are left out even though
            // nothing above sets them. An old rollout of 25 survives under the same version, but
            // is dropped for a new one unless --rollout sets a share.
            if (key == "name" || key == "url" || key == "signature" || document.contains(key)) continue;
            // A new version starts with every installation, not with the last one's share.
            if (key == "rollout" && !same_release) continue;
            document[key] = value;
        }
    }

    // The first and only write of the run; the document is read back by replace_document before
    // FEED is touched.
    if (const auto written = replace_document(feed_path, document); !written) return std::unexpected(written.error());

    // Lists each entry written, those kept from FEED included, and not only the packages of this
    // run.
    nlohmann::json keys = nlohmann::json::array();
    for (const auto& [key, value] : entries.items()) keys.push_back(key);
    if (json) {
        // The rollout reported is the one given, else the one kept from FEED for the same version,
        // else null, which matches what was written.
        print_json({{"ok", true},
                    {"feed", feed_path},
                    {"version", version->text()},
                    {"previous_version", previous ? nlohmann::json(previous->text()) : nlohmann::json(nullptr)},
                    {"pub_date", document["pub_date"]},
                    {"platforms", keys},
                    {"rollout", rollout                                              ? nlohmann::json(*rollout)
                                : same_release && previous_value.contains("rollout") ? previous_value["rollout"]
                                                                                     : nlohmann::json(nullptr)}});
    } else {
        // The "(was ...)" text is a temporary that lasts until printf returns, so its pointer is
        // valid for the call.
        std::printf("wrote %s: version %s%s, %zu entries\n", feed_path.c_str(), version->text().c_str(),
                    previous ? (" (was " + previous->text() + ")").c_str() : "", entries.size());
    }
    return 0;
}

}  // namespace

Command release_command() {
    // The two notes options are declared as alternatives because run would take --notes and never
    // look at --notes-file if both were given.
    return {.name = "release",
            .summary = "write or update a feed's release document (latest.json)",
            .usage = kUsage,
            .options = {"--version V", "--base-url URL", "--nsis FILE", "--msi FILE", "--zip FILE",
                        "--platform KEY=FILE...", "--notes TEXT", "--notes-file FILE", "--pubkey TEXT...",
                        "--pubkey-file FILE...", "--rollout PERCENT", "--force", "--json"},
            .alternatives = {{"--notes", "--notes-file"}, public_key_options(false)},
            .run = run};
}

}  // namespace vantil::tool
