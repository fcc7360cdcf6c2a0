// vantil-update lint against the loopback HTTPS feed server: the entry each kind of build picks,
// the signature checks without downloading, and with --download every package for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/feed_server.hpp"
#include "support/test_paths.hpp"
#include "support/tool_run.hpp"
#include "update/signature/base64.hpp"

namespace {

using vantil::test::https_url;
using vantil::test::json_of;
using vantil::test::ToolRun;

// Encodes the file as a whole, as a feed entry carries its signature.
std::string fixture_base64(const std::string& name) {
    return vantil::update::base64_encode(vantil::test::read_file(vantil::test::fixture(name)));
}

// Package and signature are chosen separately, so a case can pair a package with a signature that
// does not belong to it. The default signature was made for app.exe.
nlohmann::json entry(const std::string& package, const std::string& signature = "feed/app.exe.minisig") {
    return {{"url", https_url("/pkg/" + package)}, {"signature", fixture_base64(signature)}};
}

nlohmann::json document(const std::string& version, nlohmann::json platforms) {
    return {{"version", version}, {"notes", "Fixes"}, {"pub_date", "2026-03-01T10:00:00Z"}, {"platforms", platforms}};
}

std::string served(const nlohmann::json& doc) {
    return https_url(vantil::test::json_path(doc.dump()));
}

// `where` may be a URL or the path of a file. The key and the CA are always passed, so a test of
// missing options has to call run_tool itself.
ToolRun lint(const std::string& where, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"lint",          where,
                                     "--pubkey-file", vantil::test::fixture("feed/key.pub").string(),
                                     "--cacert",      vantil::test::test_ca()};
    args.insert(args.end(), extra.begin(), extra.end());
    return vantil::test::run_tool(args);
}

}  // namespace

// One feed with a key for each package kind and a plain one. All three entries are downloaded and
// verified, including the plain one that neither kind picks.
TEST(LintCommand, AGoodFeedDownloadsAndVerifiesEveryEntry) {
    const auto doc = document("v2.7.0", {{"windows-x86_64-nsis", entry("app.exe")},
                                         {"windows-x86_64-msi", entry("app.exe")},
                                         {"windows-x86_64", entry("app.exe", "feed/app.exe.legacy.minisig")}});
    const auto run = lint(served(doc), {"--download", "--current-version", "2.6.0", "--json"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const auto out = json_of(run);
    EXPECT_EQ(out["ok"], true);
    EXPECT_EQ(out["version"], "2.7.0");
    EXPECT_EQ(out["offered_to_current"], true);
    // Each kind prefers the key that names it; the plain `windows-x86_64` would serve only as a
    // fallback.
    EXPECT_EQ(out["picks"], (nlohmann::json{{"nsis", "windows-x86_64-nsis"}, {"msi", "windows-x86_64-msi"}}));
    const auto size = std::filesystem::file_size(vantil::test::fixture("feed/app.exe"));
    ASSERT_EQ(out["entries"].size(), 3u);
    for (const auto& item : out["entries"]) {
        SCOPED_TRACE(item.dump());
        EXPECT_EQ(item["downloaded"]["ok"], true);
        EXPECT_EQ(item["downloaded"]["bytes"], size);
        EXPECT_EQ(item["signed_version"], "2.7.0");
        EXPECT_FALSE(item.contains("problems"));
    }
    // The legacy signature is accepted, with a warning.
    EXPECT_EQ(out["entries"][0]["key"], "windows-x86_64");
    // nlohmann::json keeps object members sorted by key, so the plain key comes first here
    // although the document lists it last. It has the signature that is not prehashed.
    EXPECT_EQ(out["entries"][0]["prehashed"], false);
    EXPECT_EQ(out["entries"][0]["warnings"].size(), 1u);

    // The same as text, read from a file.
    const auto file = vantil::test::build("tool-tests/lint-latest.json");
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // lint reads it.
    std::ofstream(file) << doc.dump(2);
    // Runs without --download, so it covers the checks that need only the document and the
    // signatures.
    const auto text = lint(file.string());
    EXPECT_EQ(text.exit_code, 0) << text.out << text.err;
    EXPECT_NE(text.out.find("a build of kind nsis picks windows-x86_64-nsis\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("0 problems found\n"), std::string::npos) << text.out;
}

TEST(LintCommand, FindsWhatAShippedBuildWouldRefuse) {
    struct Case {
        const char* label;
        nlohmann::json doc;
        std::vector<std::string> extra;
        // Compared as a prefix, so the end of a message may vary.
        const char* problem;  // the start of the first problem of the first entry
        // Null for the cases that run without --download, which have no download result to look
        // at.
        const char* download_kind;
    };
    // The first case serves a package other than the one its signature was made for. In the second
    // the package does match, but its signature names 2.7.0 while the document says 2.8.0, so a
    // valid signature alone is not enough. The next two are found from the signature alone, with
    // no download.
    const Case cases[] = {
        {"tampered package",
         document("2.7.0", {{"windows-x86_64-nsis", entry("unversioned.exe")}}),
         {"--download"},
         "download: Signature: The signature verification failed",
         "Signature"},
        {"signed for another version",
         document("2.8.0", {{"windows-x86_64-nsis", entry("app.exe")}}),
         {"--download"},
         "signed for version 2.7.0, the document says 2.8.0",
         "SignedVersionMismatch"},
        {"another key",
         document("2.7.0", {{"windows-x86_64-nsis", entry("app.exe", "minisign/other-key.minisig")}}),
         {},
         "the signature was made by another key",
         nullptr},
        {"not a signature",
         document("2.7.0", {{"windows-x86_64-nsis",
                             {{"url", https_url("/pkg/app.exe")}, {"signature", "bm90IGEgc2lnbmF0dXJl"}}}}),
         {},
         "the signature does not decode: Invalid encoding in minisign data",
         nullptr},
        {"missing package",
         document("2.7.0", {{"windows-x86_64-nsis", entry("gone.exe")}}),
         {"--download"},
         "download: Network: `Download request failed with status: 404 Not Found`",
         "Network"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases are const, so the extra arguments are copied before --json is added.
        auto extra = c.extra;
        extra.push_back("--json");
        const auto run = lint(served(c.doc), extra);
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        const auto out = json_of(run);
        EXPECT_EQ(out["ok"], false);
        const auto& item = out["entries"][0];
        ASSERT_TRUE(item.contains("problems")) << out.dump();
        const auto problems = item["problems"];
        // One fault can lead to several problems for an entry, so any of them may be the expected
        // one.
        const bool found = std::any_of(problems.begin(), problems.end(), [&](const nlohmann::json& p) {
            return p.get<std::string>().rfind(c.problem, 0) == 0;
        });
        EXPECT_TRUE(found) << out.dump();
        if (c.download_kind) {
            EXPECT_EQ(item["downloaded"]["error"]["kind"], c.download_kind) << out.dump();
        }
    }

    // No entry a Windows build would pick.
    const auto linux_only = lint(served(document("2.7.0", {{"linux-x86_64", entry("app.exe")}})), {"--json"});
    EXPECT_EQ(linux_only.exit_code, 1);
    const auto out = json_of(linux_only);
    EXPECT_EQ(out["picks"]["nsis"], nullptr);
    ASSERT_EQ(out["problems"].size(), 2u);
    EXPECT_EQ(
        out["problems"][0],
        R"(None of the fallback platforms `["windows-x86_64-nsis", "windows-x86_64"]` were found in the response `platforms` object)");
}

TEST(LintCommand, FeedAnswersAndUsage) {
    const auto nothing = lint(https_url("/status/204"), {"--json"});
    // An empty answer is a valid feed to lint, so the exit code is 0, where the check command
    // gives 3 for the same reply.
    EXPECT_EQ(nothing.exit_code, 0) << nothing.out << nothing.err;
    EXPECT_EQ(json_of(nothing)["offers_nothing"], true);

    const struct {
        std::string where;
        const char* kind;
        // The default lets a row leave the message out, and then only the kind is compared.
        const char* message = nullptr;  // when the message matters
    } errors[] = {
        {https_url("/status/404"), "Http"},
        {https_url("/body/" + vantil::test::b64url("<html></html>")), "Http"},
        {served({{"version", "2.7.0"}}), "ReleaseDocument"},
        // A feed that never ends is cut at the program's limit.
        {https_url("/endless"), "Http"},
        {vantil::test::build("tool-tests/no-such-feed.json").string(), "Io"},
        // Refused as the program refuses it, not as a body that is no JSON.
        {https_url("/encoded"), "Http", "the feed reply is in the content encoding `gzip`, which was not asked for"},
    };
    // The kind tells where it went wrong: Http for a bad reply or a body that is not JSON,
    // ReleaseDocument for JSON that is no release, and Io for a local file.
    for (const auto& e : errors) {
        SCOPED_TRACE(e.where);
        const auto run = lint(e.where, {"--json"});
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        const auto out = json_of(run);
        EXPECT_EQ(out["kind"], e.kind);
        if (e.message) {
            EXPECT_EQ(out["message"], e.message);
        }
    }
    // A feed that sends to a sign-in page says where the page came from and as what.
    const std::string page = "/body/" + vantil::test::b64url("<html>Sign in</html>") + "?type=text/html";
    // The message has to name the page after the redirect and not the address asked for, because
    // that is what tells a maintainer a sign-in page got in the way.
    const auto sign_in = lint(https_url("/redirect/1" + page), {"--json"});
    EXPECT_EQ(sign_in.exit_code, 1) << sign_in.out << sign_in.err;
    const std::string message = json_of(sign_in)["message"];
    // Only the start and the end are compared; the text between them comes from the JSON parser.
    EXPECT_TRUE(message.starts_with("not JSON: ")) << message;
    EXPECT_TRUE(message.ends_with(" (the answer came from `" + https_url(page) + "` after redirects, as `text/html`)"))
        << message;

    // In order: no key, no feed, an unknown package kind and an incomplete version. They call the
    // tool directly because lint() would supply a key.
    const std::vector<std::vector<std::string>> usage = {
        {"lint", "x.json"},
        {"lint", "--pubkey", "abc"},
        {"lint", "x.json", "--pubkey", "abc", "--package-kind", "exe"},
        {"lint", "x.json", "--pubkey", "abc", "--current-version", "2"},
    };
    for (const auto& args : usage) {
        const auto run = vantil::test::run_tool(args);
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_NE(run.err.find("usage: vantil-update lint"), std::string::npos) << run.err;
    }
}

TEST(LintCommand, TellsWhetherEachDownloadedPackageIsAuthenticodeSigned) {
    // Packages signed by osslsigncode with a throwaway code-signing CA, then with minisign.
    const std::string kSubject = "CN=Vantil Test Publisher, O=Orlem Test";
    // The table keeps pointers into kSubject, so that string has to be declared first and live as
    // long as the rows.
    const struct {
        std::string package;
        const char* state;
        const char* subject;  // nullptr: none
        const char* text;
    } cases[] = {
        {"signed-setup.exe", "signed", kSubject.c_str(),
         "Authenticode: signed by CN=Vantil Test Publisher, O=Orlem Test"},
        {"signed.msi", "signed", kSubject.c_str(), "Authenticode: signed by CN=Vantil Test Publisher, O=Orlem Test"},
        {"signed-setup.zip", "signed", kSubject.c_str(), "(signed-setup.exe); Windows checks"},
        {"unsigned-setup.exe", "not signed", nullptr, "Authenticode: not signed; Windows warns"},
        {"unsigned.msi", "not signed", nullptr, "Authenticode: not signed; Windows warns"},
        {"app.exe", "not applicable", nullptr, "Authenticode: not applicable (neither an executable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        // Each package has a minisign signature of its own, so the download verifies in every row
        // and only the Authenticode state differs.
        const std::string signature =
            c.package == "app.exe" ? "feed/app.exe.minisig" : "feed/" + c.package + ".minisig";
        const auto doc = document("2.7.0", {{"windows-x86_64-nsis", entry(c.package, signature)}});
        // Every package is served under the nsis key, even an .msi, since the state is read from
        // the package and not from the key. --package-kind nsis limits the lint to that kind, as
        // the document has no entry for msi.
        const auto json_run = lint(served(doc), {"--download", "--package-kind", "nsis", "--json"});
        // An unsigned package still gives exit code 0: Authenticode is reported, not required.
        ASSERT_EQ(json_run.exit_code, 0) << json_run.out << json_run.err;
        const auto item = json_of(json_run)["entries"][0];
        EXPECT_EQ(item["downloaded"]["ok"], true) << item.dump();
        EXPECT_EQ(item["authenticode"]["state"], c.state) << item.dump();
        // Rows without a subject expect a JSON null. The test of the pointer is needed because a
        // string must not be built from a null pointer.
        EXPECT_EQ(item["authenticode"]["subject"], c.subject ? nlohmann::json(c.subject) : nlohmann::json())
            << item.dump();
        const auto text_run = lint(served(doc), {"--download", "--package-kind", "nsis"});
        EXPECT_EQ(text_run.exit_code, 0);
        EXPECT_NE(text_run.out.find(c.text), std::string::npos) << text_run.out;
    }
    // Without --download nothing is fetched, so nothing is said about Authenticode.
    const auto run =
        lint(served(document("2.7.0",
                             {{"windows-x86_64-nsis", entry("signed-setup.exe", "feed/signed-setup.exe.minisig")}})),
             {"--json"});
    // Only the missing member matters here: not even a "not signed" may appear for a package that
    // was not looked at.
    EXPECT_FALSE(json_of(run)["entries"][0].contains("authenticode"));
}
