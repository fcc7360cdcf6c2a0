// vantil-update check, run as a child program against the loopback feed servers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "manifest/product_identity.hpp"
#include "os/machine_id.hpp"
#include "os/native_text.hpp"
#include "support/feed_server.hpp"
#include "support/program_run.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_paths.hpp"
#include "support/tool_run.hpp"
#include "update/feed/rollout.hpp"

#include <cstdlib>
#include <fstream>

namespace {

using vantil::test::b64url;
using vantil::test::https_url;
using vantil::test::json_of;
using vantil::test::ToolRun;

// A feed on the main server; its package on the listener on `package_port` (the main one for 0).
std::string feed(const std::string& version = "2.7.0", const std::string& key = "windows-x86_64",
                 int package_port = 0) {
    // `key` is the only entry under `platforms`, so a caller decides through it whether the tool
    // finds a package: the default fits the tool's own key, while "linux-x86_64" makes the lookup
    // fail although the document is well formed.
    const nlohmann::json doc = {{"version", version},
                                {"notes", "Fixes"},
                                {"pub_date", "2026-03-01T10:00:00Z"},
                                {"platforms",
                                 {{key,
                                   {{"url", https_url("/pkg/app.exe", package_port)},
                                    {"signature", vantil::test::feed_fixture_base64("app.exe.minisig")}}}}}};
    // json_path turns the document's text into a path, which is why other tests can put the same
    // kind of path behind a prefix such as /slow/1500 or ask for it on another port.
    return https_url(vantil::test::json_path(doc.dump()));
}

// Builds the whole argument list around what a test gives: {"--endpoint", u} runs as `check
// --endpoint u --cacert <test CA>`. The command has to stand first, so it is inserted at the front
// of the by-value copy and the caller's list stays as it was.
ToolRun check(std::vector<std::string> args, bool with_ca = true) {
    args.insert(args.begin(), "check");
    // Without the test CA an HTTPS request to the loopback servers would fail on their
    // certificate. Only runs that end before any request can do without it.
    if (with_ca) {
        args.push_back("--cacert");
        args.push_back(vantil::test::test_ca());
    }
    return vantil::test::run_tool(args);
}

// The plain case: 2.7.0 is newer than the running 2.6.0, so the tool exits with 0 and repeats the
// feed's fields in `offer`, next to what it worked out itself (`current_version`, `target`,
// `platform_key`).
TEST(CheckCommand, OfferAsJson) {
    const auto run = check({"--endpoint", feed(), "--current-version", "2.6.0", "--json"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const auto out = json_of(run);
    EXPECT_EQ(out["ok"], true);
    EXPECT_EQ(out["update"], true);
    const auto& offer = out["offer"];
    EXPECT_EQ(offer["version"], "2.7.0");
    EXPECT_EQ(offer["current_version"], "2.6.0");
    // `target` is the system alone, while `platform_key` below is the entry of `platforms` that
    // matched, architecture included.
    EXPECT_EQ(offer["target"], "windows");
    EXPECT_EQ(offer["url"], https_url("/pkg/app.exe"));
    EXPECT_EQ(offer["signature"], vantil::test::feed_fixture_base64("app.exe.minisig"));
    EXPECT_EQ(offer["notes"], "Fixes");
    EXPECT_EQ(offer["pub_date"], "2026-03-01T10:00:00Z");
    EXPECT_EQ(offer["platform_key"], "windows-x86_64");
    // Without --download no package is fetched, so there is no verdict to report. The field is
    // present and true in DownloadVerifiesAndWrites.
    EXPECT_FALSE(out.contains("verified"));
}

TEST(CheckCommand, NoUpdateExitsThree) {
    // Two ways to have nothing to offer: the server answers 204 with no document, or the document
    // names the version that is already running. Both must look the same to the caller.
    for (const auto& endpoint : {https_url("/status/204"), feed("2.6.0")}) {
        SCOPED_TRACE(endpoint);
        const auto run = check({"--endpoint", endpoint, "--current-version", "2.6.0", "--json"});
        EXPECT_EQ(run.exit_code, 3) << run.err;
        auto out = json_of(run);
        EXPECT_EQ(out["endpoints"].size(), 1u);
        // With the endpoint report taken out, the rest can be compared as a whole, so a stray
        // field such as an empty `offer` would fail the test too.
        out.erase("endpoints");
        EXPECT_EQ(out, (nlohmann::json{{"ok", true}, {"update", false}}));
    }
    const auto older =
        check({"--endpoint", feed("2.5.0"), "--current-version", "2.6.0", "--allow-downgrades", "--json"});
    // 2.5.0 is below the running 2.6.0, yet --allow-downgrades makes it an offer: exit code 0, not
    // 3.
    EXPECT_EQ(older.exit_code, 0) << older.err;
}

// An installation in bucket N as check --bucket simulates it: below the rollout it is offered.
TEST(CheckCommand, BucketSimulatesAnInstallationOfAStagedRollout) {
    // Like feed(), but with a `rollout` percentage in the document and without the notes and date,
    // which play no part here.
    const auto staged = [](int rollout) {
        const nlohmann::json doc = {{"version", "2.7.0"},
                                    {"rollout", rollout},
                                    {"platforms",
                                     {{"windows-x86_64",
                                       {{"url", https_url("/pkg/app.exe")},
                                        {"signature", vantil::test::feed_fixture_base64("app.exe.minisig")}}}}}};
        return https_url(vantil::test::json_path(doc.dump()));
    };
    // Buckets run from 0 to 99 and a release is offered when the bucket is less than the rollout.
    // At 50, bucket 49 is in and bucket 50 is out; at 0 even bucket 0 is out; at 100 the last
    // bucket, 99, is in. The bucket is kept as text because it is handed over as an argument.
    const struct {
        int rollout;
        const char* bucket;
        int exit_code;
    } cases[] = {{50, "0", 0}, {50, "49", 0}, {50, "50", 3}, {50, "99", 3}, {0, "0", 3}, {100, "99", 0}, {5, "4", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rollout) + " % and bucket " + c.bucket);
        const auto run = check({"--endpoint", staged(c.rollout), "--current-version", "2.6.0", "--bucket", c.bucket});
        EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
        // A held-back release shares exit code 3 with "no update", so the text on standard error
        // is what tells the two apart. It must name both the percentage and the bucket.
        if (c.exit_code == 3) {
            EXPECT_NE(run.err.find("rolled out to " + std::to_string(c.rollout) +
                                   " % of installations, not to bucket " + c.bucket),
                      std::string::npos)
                << run.err;
        }
    }
    // Without --bucket, this machine's own bucket, from the product's identifier.
    const unsigned mine =
        vantil::update::rollout_bucket(vantil::manifest::kProductIdentifier, vantil::os::machine_id());
    // A rollout of 0 turns down whatever bucket the tool works out, so the message is sure to
    // appear and shows which one it used. That number must equal the one computed here from the
    // same identifier and machine ID. The run at 100 below then passes for any bucket.
    const auto paused = check({"--endpoint", staged(0), "--current-version", "2.6.0"});
    EXPECT_EQ(paused.exit_code, 3) << paused.err;
    EXPECT_NE(paused.err.find("not to bucket " + std::to_string(mine)), std::string::npos) << paused.err;
    EXPECT_EQ(check({"--endpoint", staged(100), "--current-version", "2.6.0"}).exit_code, 0);
    // 100 and -1 lie just outside the range, and the others are not plain decimal numbers. The
    // rollout of 5 helps to tell a refusal from a lenient reading: "5x" read as 5 or "007" read as
    // 7 would be held back with exit code 3, not 2.
    for (const char* bad : {"100", "-1", "", "5x", "007"}) {
        const auto run = check({"--endpoint", staged(5), "--current-version", "2.6.0", "--bucket", bad});
        EXPECT_EQ(run.exit_code, 2) << bad << ": " << run.err;
    }
}

TEST(CheckCommand, ReportsWhatEachEndpointAnswered) {
    // The endpoints are asked in the order given until one yields a release. The first three fail
    // in different ways, so the fourth is reached only if none of those failures ends the check.
    const auto run =
        check({"--endpoint", "https://127.0.0.1:1/latest.json", "--endpoint", https_url("/status/404"), "--endpoint",
               https_url(vantil::test::json_path(R"({"url": "https://x/", "signature": "s"})")), "--endpoint", feed(),
               "--current-version", "2.6.0", "--json"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const auto endpoints = json_of(run)["endpoints"];
    // The loop below indexes four entries, so the test must stop here when there are fewer.
    ASSERT_EQ(endpoints.size(), 4u) << endpoints.dump();
    // The nullptr becomes a JSON null: a request that got no reply has no status. A refused
    // document still carries 200, because the HTTP exchange itself went well and only the content
    // was unusable.
    const std::pair<const char*, nlohmann::json> expected[] = {
        {"request-failed", nullptr}, {"status", 404}, {"document-refused", 200}, {"release", 200}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(endpoints[i].dump());
        EXPECT_EQ(endpoints[i]["outcome"], expected[i].first);
        EXPECT_EQ(endpoints[i]["status"], expected[i].second);
        EXPECT_EQ(endpoints[i]["proxy"], (nlohmann::json{{"source", "none"}, {"url", nullptr}}));
    }
    // Leaving out the first letter lets both "Connect" and "connect" match, so the test doesn't
    // depend on how the message starts.
    EXPECT_NE(endpoints[0]["message"].get<std::string>().find("onnect"), std::string::npos);
    EXPECT_EQ(endpoints[2]["message"], "missing field `version`");
    EXPECT_EQ(endpoints[3]["message"], "2.7.0");

    // An unasked encoding ends the check with its own message, reported for the endpoint too.
    const auto encoded = check({"--endpoint", https_url("/encoded"), "--current-version", "2.6.0", "--json"});
    EXPECT_EQ(encoded.exit_code, 1);
    const auto out = json_of(encoded);
    EXPECT_EQ(out["message"], "the feed reply is in the content encoding `gzip`, which was not asked for");
    ASSERT_EQ(out["endpoints"].size(), 1u);
    // Unlike the outcomes above, after which the next endpoint was asked, this one is final for
    // the whole check.
    EXPECT_EQ(out["endpoints"][0]["outcome"], "check-ended");
}

// The feed's address is one that the proxy turns down, so the tunnel fails and the message has to
// quote the proxy. The user name and password given with it must be masked wherever the proxy is
// shown, and the rest of the address must stay as it was typed, down to the number of slashes.
TEST(CheckCommand, ProxyRefusalSaysProxyAndStatusWithoutCredentials) {
    // The test proxy tunnels to feed.proxy.test and 127.0.0.1 only, and refuses localhost.
    const std::string address = "127.0.0.1:" + std::to_string(vantil::test::feed_server().proxy);
    // libcurl sends the credentials of the one-slash form to the proxy as well.
    for (const auto& [proxy, shown] : {std::pair{"http://maker:s3cr3t@" + address, "http://***@" + address},
                                       std::pair{"http:/maker:s3cr3t@" + address, "http:/***@" + address}}) {
        SCOPED_TRACE(proxy);
        const auto run = check({"--endpoint", feed(), "--current-version", "2.6.0", "--proxy", proxy, "--json"});
        EXPECT_EQ(run.exit_code, 1);
        // Searches the raw output before it is parsed, so the password is caught in whichever
        // field it might turn up.
        EXPECT_EQ(run.out.find("s3cr3t"), std::string::npos) << run.out;
        const auto out = json_of(run);
        EXPECT_EQ(out["kind"], "Http");
        EXPECT_NE(out["message"].get<std::string>().find("the proxy " + shown +
                                                         " refused the tunnel with status 403 Forbidden"),
                  std::string::npos)
            << out.dump();
        ASSERT_EQ(out["endpoints"].size(), 1u);
        EXPECT_EQ(out["endpoints"][0]["proxy"], (nlohmann::json{{"source", "given"}, {"url", shown}}));

        // The same run without --json, because the text report on standard error is a separate
        // place where the credentials could show.
        const auto text = check({"--endpoint", feed(), "--current-version", "2.6.0", "--proxy", proxy});
        EXPECT_EQ(text.err.find("s3cr3t"), std::string::npos) << text.err;
        EXPECT_NE(text.err.find("connection: proxy " + shown + " (given)"), std::string::npos) << text.err;
    }
}

// Follows one package through download, signature check and writing, then repeats the run with the
// key as text and with a key that can't match. The output path is the same on every run of the
// test, so the file has to be removed before each step that draws a conclusion from it.
TEST(CheckCommand, DownloadVerifiesAndWrites) {
    const auto output = vantil::test::build("feed-tool-runs/downloaded.exe");
    std::filesystem::create_directories(output.parent_path());
    // A file left by an earlier run would otherwise pass the byte comparison even if this run
    // wrote nothing.
    std::filesystem::remove(output);
    const auto key_file = vantil::test::fixture("feed/key.pub").string();
    const auto run = check({"--endpoint", feed(), "--current-version", "2.6.0", "--download", "--pubkey-file", key_file,
                            "--require-signed-version", "--output", output.string(), "--json"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(json_of(run)["verified"], true);
    EXPECT_EQ(vantil::test::read_file(output), vantil::test::read_file(vantil::test::fixture("feed/app.exe")));

    // The same key given as text; a wrong key is refused and nothing is written.
    const auto as_text = check({"--endpoint", feed(), "--current-version", "2.6.0", "--download", "--pubkey",
                                vantil::test::feed_fixture_base64("key.pub"), "--json"});
    // No --output is given here: the package is downloaded and verified, and the exit code alone
    // carries the result.
    EXPECT_EQ(as_text.exit_code, 0) << as_text.out << as_text.err;
    // The first run wrote this file. It must be gone before the refused run, or the final check
    // for its absence would say nothing about that run.
    std::filesystem::remove(output);
    const auto wrong =
        check({"--endpoint", feed(), "--current-version", "2.6.0", "--download", "--pubkey",
               vantil::test::feed_fixture_base64("app.exe.minisig"), "--output", output.string(), "--json"});
    // What is passed as the key here is the base64 text of the signature file. It decodes well but
    // is no public key, so the check must end as a failure and leave no output file behind.
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_EQ(json_of(wrong)["ok"], false);
    EXPECT_FALSE(std::filesystem::exists(output));
}

// The trust anchor, key and output named by paths outside any ANSI code page: each reaches its
// file (the CA through the HTTPS client, which takes UTF-8 paths).
TEST(CheckCommand, FileNamesOutsideTheAnsiCodePage) {
    namespace fs = std::filesystem;
    using vantil::os::native_to_utf8;
    using vantil::os::utf8_to_native;
    const vantil::test::ScratchDir scratch("feed-tool-runs");
    // The name goes through utf8_to_native because a path made from a narrow string is read in the
    // ANSI code page on Windows, which would garble these characters before the tool ever saw
    // them.
    const fs::path dir = scratch.path() / fs::path(utf8_to_native("ключ 日本"));
    fs::create_directories(dir);
    const fs::path ca = dir / fs::path(utf8_to_native("autorité ✓.pem"));
    const fs::path key = dir / fs::path(utf8_to_native("clé.pub"));
    const fs::path output = dir / fs::path(utf8_to_native("пакет ✓.exe"));
    // The CA and the key exist under these names only as copies made here, so the run can succeed
    // only if the tool opens exactly the paths it was given.
    fs::copy_file(vantil::test::test_ca(), ca);
    fs::copy_file(vantil::test::fixture("feed/key.pub"), key);
    vantil::os::NativeArgs args;
    // Each literal is wrapped in std::string because a braced list in a range-for needs one
    // element type; mixed with the strings from feed() and native_to_utf8 it would not compile.
    // The paths go to UTF-8 and back to the native form, so the loop can treat all arguments
    // alike.
    for (const std::string& a :
         {std::string("check"), std::string("--endpoint"), feed(), std::string("--current-version"),
          std::string("2.6.0"), std::string("--download"), std::string("--pubkey-file"), native_to_utf8(key.native()),
          std::string("--output"), native_to_utf8(output.native()), std::string("--cacert"),
          native_to_utf8(ca.native()), std::string("--json")})
        args.push_back(utf8_to_native(a));
    const auto run = vantil::test::run_native(vantil::test::tool(), args);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["verified"], true) << run.out;
    // Reading the file back through the same path shows that it was written under the intended
    // name, not under one with replaced characters.
    EXPECT_EQ(vantil::test::read_file(output), vantil::test::read_file(vantil::test::fixture("feed/app.exe")));
}

// A feed on the main server whose package is served by the listener on `port`.
std::string feed_with_package_on(int port) {
    // The feed itself is fetched without trouble from the main server, so a failure in such a run
    // comes from the package download.
    return feed("2.7.0", "windows-x86_64", port);
}

// The message of a failed check, as --json and as text tell it; the same for the feed and for
// the package.
void expect_refusal(const std::vector<std::string>& args, const std::string& message) {
    // Runs the check twice and expects the same failure both times: once with --json added to a
    // copy, once with `args` untouched for the text form. `args` must therefore not contain --json
    // itself.
    auto json_args = args;
    json_args.push_back("--json");
    const auto run = check(json_args);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    const auto out = json_of(run);
    EXPECT_EQ(out["kind"], "Http") << out.dump();
    EXPECT_EQ(out["message"], message) << out.dump();
    const auto text = check(args);
    EXPECT_EQ(text.exit_code, 1);
    // The newline is part of the search, so the message has to end there and nothing may be tacked
    // on to it.
    EXPECT_NE(text.err.find("error: Http: " + message + "\n"), std::string::npos) << text.err;
}

// Arguments for check(), without --json so that expect_refusal can add it. --download brings the
// public key along, since asking for a download without a key is a usage error with exit code 2.
std::vector<std::string> asking(const std::string& endpoint, bool download = false) {
    std::vector<std::string> args = {"--endpoint", endpoint, "--current-version", "2.6.0"};
    if (download) args.insert(args.end(), {"--download", "--pubkey", vantil::test::feed_fixture_base64("key.pub")});
    return args;
}

TEST(CheckCommand, AServerThatRequiresAClientCertificateSaysSo) {
    const std::string refusal = "the server asked for a client certificate (the studio has none to give)";
    const auto& ports = vantil::test::feed_server();
    // Each listener is tried twice: once as the feed's server, then as the package's server behind
    // a feed that works. The "{}" document is never reached in the first case, because the refusal
    // comes with the connection.
    for (const int port : {ports.clientcert, ports.clientcert12}) {
        SCOPED_TRACE(port);
        expect_refusal(asking(https_url(vantil::test::json_path("{}"), port)), refusal);
        expect_refusal(asking(feed_with_package_on(port), true), refusal);
    }
}

// This system's TLS limited for the tool's runs: on Linux through OpenSSL's system-wide
// configuration, which the child reads as it starts. Schannel under Wine already offers at most
// TLS 1.2, as Windows 10's does, and has nothing to set.
class SystemTls {
  public:
    // `setting` is one line of OpenSSL configuration, for example "MinProtocol = TLSv1.3". Objects
    // of this class must not overlap, since the variable belongs to the whole process and the
    // first one to go clears it. On Windows the setting is ignored.
    explicit SystemTls([[maybe_unused]] const std::string& setting) : scratch_("system-tls") {
#ifndef _WIN32
        const auto file = scratch_.path() / "openssl.cnf";
        // OpenSSL follows the names from section to section: openssl_conf leads to [init],
        // ssl_conf to [ssl], and system_default to [tls], where the setting applies to TLS
        // contexts by default. The stream is a temporary, so the file is complete and closed at
        // the end of this statement, before a child can read it.
        std::ofstream(file) << "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = tls\n[tls]\n"
                            << setting << "\n";
        setenv("OPENSSL_CONF", file.c_str(), 1);
#endif
    }
    // The destructor's body runs before scratch_ is destroyed, so the variable is gone before the
    // file it names.
    ~SystemTls() {
#ifndef _WIN32
        unsetenv("OPENSSL_CONF");
#endif
    }
    SystemTls(const SystemTls&) = delete;
    SystemTls& operator=(const SystemTls&) = delete;

  private:
    vantil::test::ScratchDir scratch_;
};

// Each limit holds for one block: the children started inside inherit it, and it is lifted at the
// closing brace. The feed, the package and a feed behind a proxy must all give the same
// explanation.
TEST(CheckCommand, TlsVersionsThatDoNotMeetAreNamed) {
    const auto& ports = vantil::test::feed_server();
    // The proxy only passes bytes on, so the TLS handshake is still with the server at the far
    // end. The message must therefore name the server's versions and not blame the proxy.
    const std::string proxied =
        "https://feed.proxy.test:" + std::to_string(ports.tls13only) + vantil::test::json_path("{}");
    const std::string proxy = "http://127.0.0.1:" + std::to_string(ports.proxy);
    {
        // This needs a name: an unnamed temporary would be destroyed at the end of the statement,
        // and the runs below would start without the limit.
        const SystemTls at_most_tls12("Protocol = ALL, -TLSv1.3");
        const std::string refusal = "the server speaks only TLS 1.3 and this system's TLS offers at most TLS 1.2";
        expect_refusal(asking(https_url(vantil::test::json_path("{}"), ports.tls13only)), refusal);
        expect_refusal(asking(feed_with_package_on(ports.tls13only), true), refusal);
        auto through_proxy = asking(proxied);
        through_proxy.insert(through_proxy.end(), {"--proxy", proxy});
        expect_refusal(through_proxy, refusal);
        // A server that speaks TLS 1.2 is reached as before.
        EXPECT_EQ(check(asking(feed_with_package_on(ports.tls12only), true)).exit_code, 0);
    }
#ifndef _WIN32
    {
        // The opposite mismatch, left out on Windows because SystemTls sets nothing there and the
        // tool would simply connect.
        const SystemTls at_least_tls13("MinProtocol = TLSv1.3");
        const std::string refusal = "the server speaks only TLS 1.2 and this system's TLS requires at least TLS 1.3";
        expect_refusal(asking(https_url(vantil::test::json_path("{}"), ports.tls12only)), refusal);
        expect_refusal(asking(feed_with_package_on(ports.tls12only), true), refusal);
    }
#endif
}

TEST(CheckCommand, ErrorsAsJson) {
    // `args` holds only what differs between cases; the loop adds the running version and --json.
    struct Case {
        std::vector<std::string> args;
        const char* kind;
        const char* message;  // nullptr: any
    };
    // The platform errors show how keys are chosen. With aarch64 and msi the more specific
    // "windows-aarch64-msi" is tried before "windows-aarch64"; an unknown package kind adds no
    // key, which leaves "windows-x86_64"; an explicit --target is looked up alone, with no
    // fallback. In the last case 0.0001 s is a tenth of a millisecond, and a value cut down to 0
    // would mean "no time-out" to libcurl.
    const Case cases[] = {
        {{"--endpoint", https_url("/status/404")},
         "ReleaseNotFound",
         "Could not fetch a valid release JSON from the remote"},
        {{"--endpoint", "http://127.0.0.1:1/latest.json"},
         "InsecureEndpoint",
         "The configured updater endpoint must use a secure protocol like `https`."},
        {{"--endpoint", "latest.json"}, "Settings", nullptr},
        {{"--endpoint", feed("2.7.0", "linux-x86_64"), "--arch", "aarch64", "--package-kind", "msi"},
         "FallbackPlatformsNotFound",
         R"(None of the fallback platforms `["windows-aarch64-msi", "windows-aarch64"]` were found in the response `platforms` object)"},
        {{"--endpoint", feed("2.7.0", "linux-x86_64"), "--package-kind", "bogus"},
         "FallbackPlatformsNotFound",
         R"(None of the fallback platforms `["windows-x86_64"]` were found in the response `platforms` object)"},
        {{"--endpoint", feed(), "--target", "custom"},
         "PlatformNotFound",
         "the platform `custom` was not found in the response `platforms` object"},
        {{"--endpoint", https_url("/pkg/app.exe")}, "Http", nullptr},
        {{"--endpoint", feed(), "--proxy", "ftp://127.0.0.1:21"}, "Http", nullptr},
        {{"--endpoint", https_url("/stall"), "--timeout", "0.5"}, "Http", nullptr},
        // Below a millisecond is still a time-out, not "none".
        {{"--endpoint", https_url("/slow/1500" + vantil::test::json_path("{}")), "--timeout", "0.0001"},
         "Http",
         nullptr},
    };
    for (const auto& c : cases) {
        // The second element is the endpoint in every case, so new cases should keep --endpoint
        // first.
        SCOPED_TRACE(c.args.at(1));
        auto args = c.args;
        args.insert(args.end(), {"--current-version", "2.6.0", "--json"});
        const auto run = check(args);
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        const auto out = json_of(run);
        EXPECT_EQ(out["ok"], false);
        EXPECT_EQ(out["kind"], c.kind) << out.dump();
        if (c.message != nullptr) {
            EXPECT_EQ(out["message"], c.message);
        }
    }
}

// Most switches are tried against a server that fails without them, so the pair of exit codes
// shows that the switch made the difference.
TEST(CheckCommand, TransportSwitches) {
    const auto& ports = vantil::test::feed_server();
    // This document has `url` and `signature` at the top level and no `platforms`, so it suits any
    // platform key. Its URL leads nowhere, which does no harm because none of these runs
    // downloads. Only the path is kept, to be put behind several ports and prefixes.
    const std::string doc = vantil::test::json_path(
        nlohmann::json{{"version", "2.7.0"}, {"url", "https://x/a"}, {"signature", "s"}}.dump());
    const auto plain = "http://127.0.0.1:" + std::to_string(ports.plain) + doc;
    EXPECT_EQ(check({"--endpoint", plain, "--current-version", "2.6.0", "--insecure-transport", "--json"}).exit_code,
              0);

    // check() still passes the test CA here, but this listener's certificate isn't accepted with
    // it.
    const auto other_ca = https_url(doc, ports.otherca);
    EXPECT_EQ(check({"--endpoint", other_ca, "--current-version", "2.6.0", "--json"}).exit_code, 1);
    EXPECT_EQ(
        check({"--endpoint", other_ca, "--current-version", "2.6.0", "--accept-invalid-certs", "--json"}).exit_code, 0);
    const auto wrong_host = https_url(doc, ports.wronghost);
    EXPECT_EQ(check({"--endpoint", wrong_host, "--current-version", "2.6.0", "--json"}).exit_code, 1);
    EXPECT_EQ(check({"--endpoint", wrong_host, "--current-version", "2.6.0", "--accept-invalid-hostnames", "--json"})
                  .exit_code,
              0);

    // This host name is reached through the test proxy alone, so the same endpoint works with
    // --proxy and fails with --no-proxy.
    const auto proxied = "https://feed.proxy.test:" + std::to_string(ports.main) + doc;
    const auto proxy = "http://127.0.0.1:" + std::to_string(ports.proxy);
    EXPECT_EQ(check({"--endpoint", proxied, "--current-version", "2.6.0", "--proxy", proxy, "--json"}).exit_code, 0);
    EXPECT_EQ(check({"--endpoint", proxied, "--current-version", "2.6.0", "--no-proxy", "--json"}).exit_code, 1);

    // The header reaches the feed; without it the scripted endpoint answers 400.
    const auto guarded = https_url("/require/X-Token/" + b64url("abc") + doc);
    EXPECT_EQ(
        check({"--endpoint", guarded, "--current-version", "2.6.0", "--header", "X-Token: abc", "--json"}).exit_code,
        0);
    EXPECT_EQ(check({"--endpoint", guarded, "--current-version", "2.6.0", "--json"}).exit_code, 1);
}

TEST(CheckCommand, TellsWhatHappensWithoutJson) {
    // The first endpoint fails with status 500 and the second has the release, so the report shows
    // both a failed attempt and the one that settled the check. Progress goes to standard error
    // and the result to standard output, which keeps the latter usable on its own. No
    // --package-kind is given, so "nsis" is the tool's default.
    const auto run =
        check({"--endpoint", https_url("/status/500"), "--endpoint", feed(), "--current-version", "2.6.0"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("package kind: nsis"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("asking " + https_url("/status/500")), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("status 500"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("connection: no proxy"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("platform key windows-x86_64"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("update available: 2.7.0 (running 2.6.0)"), std::string::npos) << run.out;
}

TEST(CheckCommand, UsageErrorsExitTwo) {
    // One mistake per case, in order: no endpoint, no running version, a version of two parts,
    // --proxy together with --no-proxy, a download without a key, an output without a download, a
    // header without a colon, a time-out that is no number, and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {"--current-version", "2.6.0"},
        {"--endpoint", "https://x/"},
        {"--endpoint", "https://x/", "--current-version", "2.6"},
        {"--endpoint", "https://x/", "--current-version", "2.6.0", "--proxy", "http://p/", "--no-proxy"},
        {"--endpoint", "https://x/", "--current-version", "2.6.0", "--download"},
        {"--endpoint", "https://x/", "--current-version", "2.6.0", "--output", "x"},
        {"--endpoint", "https://x/", "--current-version", "2.6.0", "--header", "no colon"},
        {"--endpoint", "https://x/", "--current-version", "2.6.0", "--timeout", "soon"},
        {"--endpoint", "https://x/", "--current-version", "2.6.0", "--bogus"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const auto run = check(args, false);
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << run.err;
    }
}

}  // namespace
