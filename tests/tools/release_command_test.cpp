// vantil-update keygen, sign and release as a maker runs them: the release document they write
// is read back by the program's own reader and every entry verifies as the program verifies it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"
#include "support/test_paths.hpp"
#include "support/tool_run.hpp"
#include "update/feed/json_duplicates.hpp"
#include "update/feed/release_document.hpp"
#include "update/feed/rfc3339.hpp"
#include "update/signature/base64.hpp"
#include "update/signature/package_verifier.hpp"

namespace fs = std::filesystem;
using vantil::test::json_of;
using vantil::test::run_tool;
using vantil::test::ToolRun;
using vantil::test::write_text;

namespace {

// A key pair and packages signed for a version, made by the tool itself.
struct Release {
    // Has to stay above dir: members are initialised in the order they are declared, and dir reads
    // scratch.path().
    vantil::test::ScratchDir scratch;
    fs::path dir;
    std::string pub, sec;

    // Makes a new key pair for each Release, without a password, so the later sign calls need no
    // password file. EXPECT is used because gtest's ASSERT macros do not work in a constructor.
    explicit Release(const std::string& name) : scratch(name), dir(scratch.path()) {
        pub = (dir / "key.pub").string();
        sec = (dir / "key.sec").string();
        const auto made = run_tool({"keygen", "--unencrypted", "--public-key", pub, "--secret-key", sec});
        EXPECT_EQ(made.exit_code, 0) << made.err;
    }
    // Writes the file first and then signs it, which leaves the signature beside it as the path
    // with .minisig added. The version is the one signed, whatever the file name says; tests use
    // that to make packages that do not fit a release.
    std::string package(const std::string& name, const std::string& version, const std::string& content) const {
        const auto path = (dir / name).string();
        write_text(path, content);
        const auto run = run_tool({"sign", "--secret-key", sec, "--version", version, path});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return path;
    }
    // Just the path: no file is there until a release command writes it.
    [[nodiscard]] std::string feed() const { return (dir / "latest.json").string(); }
    [[nodiscard]] nlohmann::json document() const { return nlohmann::json::parse(vantil::test::read_text(feed())); }
};

}  // namespace

TEST(ReleaseCommand, WritesADocumentTheProgramReadsAndVerifies) {
    const Release r("release-write");
    const auto nsis = r.package("Vantil Studio-2.7.0-setup.exe", "2.7.0", "MZ nsis installer");
    const auto msi = r.package("vantil-studio-2.7.0.msi", "2.7.0", "msi package bytes");
    const auto zip = r.package("vantil-studio-2.7.0.zip", "2.7.0", "PK zip bytes");
    // Taken before the run and used for its year only. A run across New Year then gives a later
    // year than this one, which the >= below lets pass.
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
    // The version is given as v2.7.0 and has to be read back as 2.7.0.
    const auto run =
        run_tool({"release", r.feed(), "--version", "v2.7.0", "--base-url", "https://dl.example.test/studio", "--nsis",
                  nsis, "--msi", msi, "--zip", zip, "--pubkey-file", r.pub, "--notes", "Fixes", "--json"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(json_of(run)["previous_version"], nullptr);

    const auto text = vantil::test::read_text(r.feed());
    const auto parsed = vantil::update::parse_json_noting_repeats(text);
    ASSERT_TRUE(parsed);
    const auto manifest = vantil::update::read_release_document(*parsed);
    ASSERT_TRUE(manifest) << manifest.error().text();
    EXPECT_EQ(manifest->version.text(), "2.7.0");
    EXPECT_EQ(manifest->notes, "Fixes");
    ASSERT_TRUE(manifest->pub_date);
    const auto date = vantil::update::parse_rfc3339(*manifest->pub_date);
    ASSERT_TRUE(date) << *manifest->pub_date;
    // Offset 0 means that the tool writes the date in UTC, so its year can be compared with the
    // one from system_clock, which counts in UTC as well.
    EXPECT_EQ(date->offset_minutes, 0);
    const auto year =
        static_cast<int>(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(before)).year());
    EXPECT_GE(date->year, year);

    ASSERT_TRUE(manifest->platforms);
    // --zip goes under the bare windows-x86_64 key, with no suffix for the kind.
    const std::pair<std::string, std::string> expected[] = {
        {"windows-x86_64-nsis", nsis}, {"windows-x86_64-msi", msi}, {"windows-x86_64", zip}};
    EXPECT_EQ(manifest->platforms->size(), 3u);
    // The key and the signatures are each the Base64 of the whole minisign file, comment lines
    // included, not of the key material alone.
    const std::string pubkey = vantil::update::base64_encode(vantil::test::read_file(r.pub));
    for (const auto& [key, file] : expected) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(manifest->platforms->contains(key));
        const auto& entry = manifest->platforms->at(key);
        EXPECT_EQ(entry.signature, vantil::update::base64_encode(vantil::test::read_file(file + ".minisig")));
        const auto bytes = vantil::test::read_file(file);
        EXPECT_TRUE(vantil::update::PackageVerifier::verify(bytes, entry.signature, pubkey, "2.7.0", true));
    }
    // The base had no final slash, so one is put in, and the space in the file name becomes %20.
    // The later tests give a base with the slash and get no second one.
    EXPECT_EQ(manifest->platforms->at("windows-x86_64-nsis").url,
              "https://dl.example.test/studio/Vantil%20Studio-2.7.0-setup.exe");
}

TEST(ReleaseCommand, UpdatesOnlyForANewerVersionUnlessForced) {
    const Release r("release-update");
    const auto nsis = r.package("setup-2.7.0.exe", "2.7.0", "MZ 2.7.0");
    const auto base = std::vector<std::string>{"--base-url", "https://dl.example.test/"};
    // Puts the command and the document's path in front and the base URL and --json behind, so
    // each call below shows just what differs.
    auto release = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"release", r.feed()});
        args.insert(args.end(), base.begin(), base.end());
        args.push_back("--json");
        return run_tool(args);
    };
    ASSERT_EQ(release({"--version", "2.7.0", "--nsis", nsis, "--notes", "First"}).exit_code, 0);
    const auto first = vantil::test::read_text(r.feed());

    // The same version again, and an older one: refused, the document untouched.
    for (const auto* version : {"2.7.0", "2.6.9", "2.7.0-rc.1"}) {
        SCOPED_TRACE(version);
        // Signed for the very version it is released as, so that the refusal comes from the
        // comparison with 2.7.0. 2.7.0-rc.1 counts as older because in SemVer a pre-release comes
        // before its release.
        const auto old_package = r.package(std::string("other-") + version + ".msi", version, "MSI");
        const auto refused = release({"--version", version, "--msi", old_package});
        EXPECT_EQ(refused.exit_code, 1) << refused.out;
        EXPECT_EQ(json_of(refused)["kind"], "ReleaseDocument");
        EXPECT_EQ(vantil::test::read_text(r.feed()), first);
    }

    // Forced, the same version keeps its other entries and notes and gains the new one.
    const auto msi = r.package("setup-2.7.0.msi", "2.7.0", "MSI 2.7.0");
    // Neither --notes nor --nsis is given, so both have to come from the existing document.
    ASSERT_EQ(release({"--version", "2.7.0", "--msi", msi, "--force"}).exit_code, 0);
    auto doc = r.document();
    EXPECT_EQ(doc["notes"], "First");
    EXPECT_TRUE(doc["platforms"].contains("windows-x86_64-nsis"));
    EXPECT_TRUE(doc["platforms"].contains("windows-x86_64-msi"));

    // Notes from a file keep their lines but not the file's last line ending.
    write_text(r.dir / "notes.txt", "Faster start.\r\nFixes.\r\n\n");
    // The \r\n\n at the end of the file goes as a whole, while the \r\n after "Faster start."
    // stays as it is.
    ASSERT_EQ(release({"--version", "2.7.0", "--msi", msi, "--force", "--notes-file", (r.dir / "notes.txt").string()})
                  .exit_code,
              0);
    EXPECT_EQ(r.document()["notes"], "Faster start.\r\nFixes.");

    // A newer version starts afresh: only its own entries, no notes of the old release.
    const auto next = r.package("setup-2.8.0.exe", "2.8.0", "MZ 2.8.0");
    const auto updated = release({"--version", "2.8.0", "--nsis", next});
    ASSERT_EQ(updated.exit_code, 0) << updated.out;
    EXPECT_EQ(json_of(updated)["previous_version"], "2.7.0");
    doc = r.document();
    EXPECT_EQ(doc["version"], "2.8.0");
    // Holds for a null as well as for an absent key, since [] on a non-const json adds a missing
    // key as null.
    EXPECT_EQ(doc["notes"], nullptr);
    // The 2.7.0 document had an nsis and an msi entry; carrying them over would offer the old msi
    // package under the new version.
    EXPECT_EQ(doc["platforms"].size(), 1u);
    EXPECT_EQ(doc["platforms"]["windows-x86_64-nsis"]["url"], "https://dl.example.test/setup-2.8.0.exe");
}

TEST(ReleaseCommand, StagesARolloutAndWidensIt) {
    const Release r("release-rollout");
    const auto nsis = r.package("setup-2.7.0.exe", "2.7.0", "MZ 2.7.0");
    // Unlike the helper in the test above, this one adds no --base-url, so a call that widens
    // carries the version and the share and no package options.
    const auto release = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"release", r.feed()});
        args.push_back("--json");
        return run_tool(args);
    };
    // Shows the share as the program sees it, not just as the file spells it. value() throws if
    // the reader refuses the document, which ends the test.
    const auto read_back = [&] {
        const auto parsed = vantil::update::parse_json_noting_repeats(vantil::test::read_text(r.feed()));
        EXPECT_TRUE(parsed);
        return vantil::update::read_release_document(*parsed).value();
    };
    // Widening without a package needs a document that holds the version.
    EXPECT_EQ(release({"--version", "2.7.0", "--rollout", "50"}).exit_code, 1);

    const auto first = release({"--version", "2.7.0", "--base-url", "https://dl.example.test/", "--nsis", nsis,
                                "--notes", "First", "--rollout", "5", "--pubkey-file", r.pub});
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    EXPECT_EQ(json_of(first)["rollout"], 5);
    EXPECT_EQ(r.document()["rollout"], 5);
    EXPECT_EQ(read_back().rollout.percent, 5u);
    auto before = r.document();

    // Widen, then pause: only the share changes.
    for (const char* percent : {"50", "0", "100"}) {
        SCOPED_TRACE(percent);
        const auto widened = release({"--version", "2.7.0", "--rollout", percent});
        ASSERT_EQ(widened.exit_code, 0) << widened.out << widened.err;
        // A copy that may be changed: its share is checked and then set back to the old one, after
        // which the two documents have to be equal. Going from 5 to 50, the 50 is checked, 5 is
        // put back, and the notes, date and entries have to match.
        auto after = r.document();
        EXPECT_EQ(after["rollout"], std::stoi(percent));
        after["rollout"] = before["rollout"];
        EXPECT_EQ(after, before);
        // Read again, because after no longer holds the share that is in the file.
        before = r.document();
    }
    // Refused: another version without packages, a share out of range, options that need packages.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--version", "2.8.0", "--rollout", "50"}}) {
        // The options are well formed, but the document holds 2.7.0 and no package for 2.8.0 is
        // given, so this is a 1, not a usage error.
        EXPECT_EQ(release(args).exit_code, 1);
    }
    // A share has to be a whole number from 0 to 100, so 5.0 is refused as well as 101 and -1.
    // Notes belong to a release with packages and cannot be changed while widening.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--version", "2.7.0", "--rollout", "101"},
                                               {"--version", "2.7.0", "--rollout", "5.0"},
                                               {"--version", "2.7.0", "--rollout", "-1"},
                                               {"--version", "2.7.0", "--rollout", "50", "--notes", "x"}}) {
        EXPECT_EQ(release(args).exit_code, 2) << args.back();
    }
    // before was read after the last widening, so this shows that none of the five refused calls
    // changed the document.
    EXPECT_EQ(r.document(), before);

    // Staged again, then a new version: it starts with every installation.
    ASSERT_EQ(release({"--version", "2.7.0", "--rollout", "20"}).exit_code, 0);
    // Released without --rollout over a document that stood at 20: the old share must not carry
    // over.
    const auto next = r.package("setup-2.8.0.exe", "2.8.0", "MZ 2.8.0");
    ASSERT_EQ(release({"--version", "2.8.0", "--base-url", "https://dl.example.test/", "--nsis", next}).exit_code, 0);
    // The key is left out, and the reader takes its absence as 100.
    EXPECT_FALSE(r.document().contains("rollout"));
    EXPECT_EQ(read_back().rollout.percent, 100u);
}

// A release checked against several keys, as during a key rotation: the key its signature names.
TEST(ReleaseCommand, ChecksAgainstEveryGivenKey) {
    // b signs the package; a and c are there for their keys alone.
    const Release a("release-keys-a");
    const Release b("release-keys-b");
    const Release c("release-keys-c");
    const auto nsis = b.package("setup-2.7.0.exe", "2.7.0", "MZ 2.7.0");
    const auto release = [&](std::vector<std::string> keys) {
        // --force lets the same version be released again, so the calls differ in their keys only.
        std::vector<std::string> args = {
            "release", b.feed(), "--version", "2.7.0", "--base-url", "https://dl.example.test/",
            "--nsis",  nsis,     "--force",   "--json"};
        args.insert(args.end(), keys.begin(), keys.end());
        return run_tool(args);
    };
    // The fitting key comes second here, so a first key that does not match must not end the
    // check.
    EXPECT_EQ(release({"--pubkey-file", a.pub, "--pubkey-file", b.pub}).exit_code, 0);
    EXPECT_EQ(release({"--pubkey-file", b.pub}).exit_code, 0);
    const auto other = release({"--pubkey-file", a.pub, "--pubkey-file", c.pub});
    EXPECT_EQ(other.exit_code, 1);
    EXPECT_EQ(json_of(other)["kind"], "Signature") << other.out;
    // Four copies of one key and then the right one: the list of five is turned down as a usage
    // error, though b.pub is in it.
    EXPECT_EQ(release({"--pubkey-file", a.pub, "--pubkey-file", a.pub, "--pubkey-file", a.pub, "--pubkey-file", a.pub,
                       "--pubkey-file", b.pub})
                  .exit_code,
              2);

    // lint takes the same keys and says when the signature names none of them.
    const auto lint = [&](std::vector<std::string> keys) {
        std::vector<std::string> args = {"lint", b.feed(), "--package-kind", "nsis", "--json"};
        args.insert(args.end(), keys.begin(), keys.end());
        return run_tool(args);
    };
    const auto both = lint({"--pubkey-file", a.pub, "--pubkey-file", b.pub});
    EXPECT_EQ(both.exit_code, 0) << both.out;
    EXPECT_EQ(json_of(both)["rollout"], 100);
    const auto neither = lint({"--pubkey-file", a.pub, "--pubkey-file", c.pub});
    EXPECT_EQ(neither.exit_code, 1);
    // The wording follows the number of keys given: "none of the given keys" for two, "another
    // key" for one.
    EXPECT_EQ(json_of(neither)["entries"][0]["problems"][0], "the signature was made by none of the given keys");
    const auto one = lint({"--pubkey-file", a.pub});
    EXPECT_EQ(json_of(one)["entries"][0]["problems"][0], "the signature was made by another key");
}

// lint shows the share and reports a value the program cannot read.
TEST(ReleaseCommand, LintShowsTheRollout) {
    const Release r("release-lint-rollout");
    const auto nsis = r.package("setup-2.7.0.exe", "2.7.0", "MZ 2.7.0");
    ASSERT_EQ(run_tool({"release", r.feed(), "--version", "2.7.0", "--base-url", "https://dl.example.test/", "--nsis",
                        nsis, "--rollout", "5"})
                  .exit_code,
              0);
    const auto staged = run_tool({"lint", r.feed(), "--package-kind", "nsis", "--pubkey-file", r.pub, "--json"});
    EXPECT_EQ(staged.exit_code, 0) << staged.out;
    EXPECT_EQ(json_of(staged)["rollout"], 5);
    const auto text = run_tool({"lint", r.feed(), "--package-kind", "nsis", "--pubkey-file", r.pub});
    EXPECT_NE(text.out.find("rollout: 5 % of installations"), std::string::npos) << text.out;

    // Edited directly, as the tool writes the share as a number. The string "5" must not be read
    // as 5.
    auto doc = r.document();
    doc["rollout"] = "5";
    write_text(r.feed(), doc.dump());
    const auto bad = run_tool({"lint", r.feed(), "--package-kind", "nsis", "--pubkey-file", r.pub, "--json"});
    EXPECT_EQ(bad.exit_code, 1);
    // A share that cannot be read counts as 0, so the release goes to nobody instead of everybody.
    EXPECT_EQ(json_of(bad)["rollout"], 0);
    EXPECT_EQ(json_of(bad)["problems"][0],
              "invalid value for `rollout`: \"5\", expected an integer from 0 to 100; the release is offered to no "
              "installation");
}

TEST(ReleaseCommand, RefusesWhatTheProgramWouldRefuse) {
    const Release r("release-refuse");
    const auto good = r.package("good.exe", "2.7.0", "MZ good");
    const auto other_version = r.package("other.exe", "2.7.1", "MZ other");
    const auto tampered = r.package("tampered.exe", "2.7.0", "MZ tampered");
    // Written over after signing, so the .minisig beside it belongs to the old content.
    write_text(tampered, "MZ tampered!");
    const auto unversioned = (r.dir / "unversioned.bin").string();
    fs::copy_file(vantil::test::fixture("minisign/package.bin"), unversioned);
    // The signature has to be named after the package with .minisig added, or it would not be
    // found. This one carries no version.
    fs::copy_file(vantil::test::fixture("minisign/no-version.minisig"), unversioned + ".minisig");
    // Not signed, so there is no .minisig to open; hence the kind Io and not Signature.
    const auto unsigned_file = (r.dir / "unsigned.exe").string();
    write_text(unsigned_file, "MZ");
    const auto foreign_key = vantil::test::fixture("minisign/key-b.pub").string();
    const auto broken_feed = (r.dir / "broken.json").string();
    // Names version twice. Both 2.6.0 and 2.6.1 are older than 2.7.0, so the version order gives
    // no ground for a refusal and the repeated key has to be the cause.
    write_text(broken_feed, R"({"version": "2.6.0", "version": "2.6.1"})");

    struct Case {
        const char* label;
        std::string feed;
        std::vector<std::string> args;
        const char* kind;
        // Null where the reason in the output is not checked.
        const char* reason;
    };
    const Case cases[] = {
        {"signed for another version", r.feed(), {"--nsis", other_version}, "SignedVersionMismatch", nullptr},
        {"no version signed", r.feed(), {"--nsis", unversioned}, "SignedVersionMissing", nullptr},
        {"not signed", r.feed(), {"--nsis", unsigned_file}, "Io", nullptr},
        {"tampered", r.feed(), {"--nsis", tampered, "--pubkey-file", r.pub}, "Signature", "InvalidSignature"},
        {"another key", r.feed(), {"--nsis", good, "--pubkey-file", foreign_key}, "Signature", "UnexpectedKeyId"},
        {"existing feed unreadable", broken_feed, {"--nsis", good}, "ReleaseDocument", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = {"release",         c.feed,  "--version", "2.7.0", "--base-url",
                                         "https://x.test/", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = run_tool(args);
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        const auto out = json_of(run);
        EXPECT_EQ(out["kind"], c.kind) << out.dump();
        if (c.reason) {
            EXPECT_EQ(out["reason"], c.reason) << out.dump();
        }
    }
    // Holds only if none of the cases wrote the document, since nothing before this line creates
    // it.
    EXPECT_FALSE(fs::exists(r.feed()));
    EXPECT_EQ(vantil::test::read_text(broken_feed), R"({"version": "2.6.0", "version": "2.6.1"})");

    // In order: no base URL, no package, a version of two parts, one platform key given by both
    // --nsis and --platform, a --platform without key=file, and no document path. The fault lies
    // in the arguments, so the code is 2 and the usage line is shown.
    const std::vector<std::vector<std::string>> usage = {
        {"release", r.feed(), "--version", "2.7.0", "--nsis", good},
        {"release", r.feed(), "--version", "2.7.0", "--base-url", "https://x.test/"},
        {"release", r.feed(), "--version", "2.7", "--base-url", "https://x.test/", "--nsis", good},
        {"release", r.feed(), "--version", "2.7.0", "--base-url", "https://x.test/", "--nsis", good, "--platform",
         "windows-x86_64-nsis=" + good},
        {"release", r.feed(), "--version", "2.7.0", "--base-url", "https://x.test/", "--platform", "no-file"},
        {"release", "--version", "2.7.0", "--base-url", "https://x.test/", "--nsis", good},
    };
    for (const auto& args : usage) {
        const auto run = run_tool(args);
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_NE(run.err.find("usage: vantil-update release"), std::string::npos) << run.err;
    }
}

TEST(KeygenCommand, RefusesToOverwriteAndBadUsage) {
    const vantil::test::ScratchDir scratch("keygen-refuse");
    const auto& dir = scratch.path();
    const auto pub = (dir / "key.pub").string();
    const auto sec = (dir / "key.sec").string();
    ASSERT_EQ(run_tool({"keygen", "--unencrypted", "--public-key", pub, "--secret-key", sec}).exit_code, 0);
    // Kept to show that the refused second run leaves both files alone and that --force really
    // makes a new secret key.
    const auto kept_pub = vantil::test::read_text(pub);
    const auto kept_sec = vantil::test::read_text(sec);
    const auto again = run_tool({"keygen", "--unencrypted", "--public-key", pub, "--secret-key", sec});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
    EXPECT_EQ(vantil::test::read_text(pub), kept_pub);
    EXPECT_EQ(vantil::test::read_text(sec), kept_sec);
    const auto forced = run_tool({"keygen", "--unencrypted", "--public-key", pub, "--secret-key", sec, "--force"});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_NE(vantil::test::read_text(sec), kept_sec);

    const auto empty_password = (dir / "empty").string();
    // The line ending is not part of the password, so this file gives an empty one, which is
    // refused.
    write_text(empty_password, "\n");
    const auto empty = run_tool({"keygen", "--public-key", (dir / "b.pub").string(), "--secret-key",
                                 (dir / "b.sec").string(), "--password-file", empty_password});
    EXPECT_EQ(empty.exit_code, 1);
    EXPECT_FALSE(fs::exists(dir / "b.sec"));

    // In order: no password and a password file at once, one path for both keys, and a stray
    // argument; then sign without a version, with a word that is no version, and without a secret
    // key.
    const std::vector<std::vector<std::string>> usage = {
        {"keygen", "--unencrypted", "--password-file", empty_password},
        {"keygen", "--public-key", pub, "--secret-key", pub},
        {"keygen", "stray"},
        {"sign", "--secret-key", sec, pub},
        {"sign", "--secret-key", sec, "--version", "two", pub},
        {"sign", "--version", "2.7.0", pub},
    };
    for (const auto& args : usage) {
        const auto run = run_tool(args);
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_NE(run.err.find("usage: vantil-update " + args.front()), std::string::npos) << run.err;
    }
    // A public key is no secret key.
    const auto wrong = run_tool({"sign", "--secret-key", pub, "--version", "2.7.0", pub});
    // The arguments are complete, but the content of the file is wrong, so this is a 1 and not a
    // usage error.
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_NE(wrong.err.find("not a minisign secret key file"), std::string::npos) << wrong.err;
}
