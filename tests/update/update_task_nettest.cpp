// The update task against the loopback feed servers of tests/support/feed_server.py on both
// targets (Windows under Wine, with Schannel): where each attempt ends, that it hands over
// only a verified package, and that it writes nothing on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os/native_text.hpp"
#include "support/feed_server.hpp"
#include "support/scoped_temp_root.hpp"
#include "support/test_paths.hpp"
#include "support/update_task_probe.hpp"
#include "update/signature/base64.hpp"
#include "update/update_task.hpp"

namespace {

using namespace vantil;
using Outcome = update::UpdateTask::Outcome;
using test::https_url;

using Probe = test::UpdateTaskProbe;
using test::recording_install;

const std::string kProgram = "C:\\Program Files\\Vantil Studio\\Vantil Studio.exe";

update::UpdateTaskContext context_for(const std::string& endpoint, Probe& probe,
                                      const std::string& key = test::feed_fixture_base64("key.pub")) {
    update::UpdateTaskContext c;
    c.settings = [endpoint, key]() -> std::optional<std::pair<update::UpdateSettings, update::UpdaterOptions>> {
        update::UpdateSettings s;
        s.endpoints = {endpoint};
        s.pubkey = key;
        s.windows = update::WindowsSettings{};
        return std::pair(s, update::UpdaterOptions{});
    };
    c.app_name = "Vantil Studio";
    c.version = "2.6.0";
    c.start_args = {os::utf8_to_native(kProgram)};
    c.before_exit = [&probe] { ++probe.before_exit_calls; };
    c.restart = [&probe] { ++probe.restarts; };
    c.extra_trust_anchor = test::test_ca();
    return c;
}

// A feed endpoint below a request log of its own, answering with a release of `version` whose
// package is `package_path`, and the requests a check and a download of it make.
struct Release {
    test::RequestLog log;
    std::string document_path;
    std::string package_path;

    [[nodiscard]] std::string endpoint() const { return log.url(document_path); }
    [[nodiscard]] std::vector<std::string> feed_only() const { return {"GET " + document_path}; }
    [[nodiscard]] std::vector<std::string> feed_and_package() const {
        return {"GET " + document_path, "GET " + package_path};
    }
};

Release release(const std::string& version, const std::string& package_path = "/pkg/app.exe",
                const std::string& signature_file = "app.exe.minisig") {
    test::RequestLog log;
    const std::string document = R"({"version": ")" + version + R"(", "notes": "test", "platforms": {)" +
                                 R"("windows-x86_64": {"url": ")" + log.url(package_path) + R"(", )" +
                                 R"("signature": ")" + test::feed_fixture_base64(signature_file) + R"("}}})";
    return Release{std::move(log), test::json_path(document), package_path};
}

class UpdateTaskFeedTest : public ::testing::Test {
  protected:
    // Nothing below the temporary directory the task would use.
    [[nodiscard]] bool nothing_written() const { return std::filesystem::is_empty(temp_.temp()); }
    test::ScopedTempRoot temp_;
};

TEST_F(UpdateTaskFeedTest, NoContentOrAVersionNotNewerEndsBeforeAnyDownload) {
    Probe probe;
    const test::RequestLog no_content;
    EXPECT_EQ(
        update::UpdateTask(context_for(no_content.url("/status/204"), probe), recording_install(probe, true)).run(),
        Outcome::NoUpdate);
    EXPECT_EQ(no_content.requests(), std::vector<std::string>{"GET /status/204"});
    EXPECT_EQ(probe.installs, 0);
    // The package path answers 404: a download would end as DownloadFailed.
    for (const char* version : {"2.6.0", "v2.6.0", "2.5.9", "2.6.0-rc.1"}) {
        SCOPED_TRACE(version);
        const auto feed = release(version, "/pkg/no-such-package");
        EXPECT_EQ(update::UpdateTask(context_for(feed.endpoint(), probe), recording_install(probe, true)).run(),
                  Outcome::NoUpdate);
        EXPECT_EQ(feed.log.requests(), feed.feed_only());
        EXPECT_EQ(probe.installs, 0);
    }
    EXPECT_TRUE(nothing_written());
}

TEST_F(UpdateTaskFeedTest, BadSignaturesAreDroppedBeforeInstalling) {
    const struct {
        const char* name;
        Release feed;
        std::string key;
    } cases[] = {
        {"signed by another key", release("2.7.0"),
         update::base64_encode(test::read_file(test::fixture("minisign/key-a.pub")))},
        {"signature over other bytes", release("2.7.0", "/pkg/app.exe", "unversioned.exe.minisig"),
         test::feed_fixture_base64("key.pub")},
        {"package cut short", release("2.7.0", "/cut/app.exe"), test::feed_fixture_base64("key.pub")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        EXPECT_EQ(
            update::UpdateTask(context_for(c.feed.endpoint(), probe, c.key), recording_install(probe, true)).run(),
            Outcome::DownloadFailed);
        EXPECT_EQ(c.feed.log.requests(), c.feed.feed_and_package());
        EXPECT_EQ(probe.installs, 0);
        EXPECT_EQ(probe.restarts, 0);
    }
    EXPECT_TRUE(nothing_written());
}

TEST_F(UpdateTaskFeedTest, UnreachableOrUntrustedFeedEndsTheCheck) {
    Probe probe;
    // Port 1 on loopback: nothing listens.
    EXPECT_EQ(
        update::UpdateTask(context_for("https://localhost:1/latest.json", probe), recording_install(probe, true)).run(),
        Outcome::CheckFailed);
    // A server whose certificate comes from a CA the task was not told to trust.
    const test::RequestLog untrusted;
    const std::string endpoint = untrusted.url(test::json_path(R"({"version":"9.0.0","url":"https://localhost/x",)"
                                                               R"("signature":"s"})"),
                                               test::feed_server().otherca);
    EXPECT_EQ(update::UpdateTask(context_for(endpoint, probe), recording_install(probe, true)).run(),
              Outcome::CheckFailed);
    EXPECT_TRUE(untrusted.requests().empty());
    EXPECT_EQ(probe.installs, 0);
    EXPECT_TRUE(nothing_written());
}

TEST_F(UpdateTaskFeedTest, VerifiedPackageIsHandedOverAndASuccessThatReturnsRestarts) {
    Probe returned;
    (void)update::UpdateTask(context_for(release("2.7.0").endpoint(), returned), recording_install(returned, true))
        .run();
    ASSERT_EQ(returned.installs, 1);
    EXPECT_EQ(returned.installed_bytes, test::read_file(test::fixture("feed/app.exe")));
    EXPECT_EQ(returned.installed_version, "2.7.0");
    EXPECT_EQ(returned.restarts, 1);
    // The launch is assembled from what the application gave the task, not from the feed.
    EXPECT_EQ(returned.launch.app_name, "Vantil Studio");
    EXPECT_TRUE(returned.launch.windows.has_value());
    EXPECT_EQ(returned.launch.start_args, os::NativeArgs{os::utf8_to_native(kProgram)});
    EXPECT_TRUE(returned.launch.relaunch);
    ASSERT_TRUE(returned.launch.before_exit);
    EXPECT_EQ(returned.before_exit_calls, 0);
    returned.launch.before_exit();
    EXPECT_EQ(returned.before_exit_calls, 1);

    Probe refused;
    EXPECT_EQ(
        update::UpdateTask(context_for(release("2.7.0").endpoint(), refused), recording_install(refused, false)).run(),
        Outcome::InstallFailed);
    EXPECT_EQ(refused.installs, 1);
    EXPECT_EQ(refused.restarts, 0);
}

// The platform's own install step with a verified package that is no installer: refused at
// the classification, before anything is written or started.
TEST_F(UpdateTaskFeedTest, OwnInstallOfAPackageThatIsNoInstallerEndsQuietly) {
    Probe probe;
    const auto feed = release("2.7.0");
    EXPECT_EQ(update::UpdateTask(context_for(feed.endpoint(), probe)).run(), Outcome::InstallFailed);
    EXPECT_EQ(feed.log.requests(), feed.feed_and_package());
    EXPECT_EQ(probe.restarts, 0);
    EXPECT_EQ(probe.before_exit_calls, 0);
    EXPECT_TRUE(nothing_written());
}

TEST_F(UpdateTaskFeedTest, MissingSettingsOrBadVersionEndBeforeAnyRequest) {
    // The endpoint offers a newer, well-signed package: any request would end elsewhere.
    Probe probe;
    const auto feed = release("2.7.0");
    auto no_settings = context_for(feed.endpoint(), probe);
    no_settings.settings = [] { return std::optional<std::pair<update::UpdateSettings, update::UpdaterOptions>>{}; };
    EXPECT_EQ(update::UpdateTask(std::move(no_settings), recording_install(probe, true)).run(), Outcome::NoSettings);
    auto bad_version = context_for(feed.endpoint(), probe);
    bad_version.version = "2.6";
    EXPECT_EQ(update::UpdateTask(std::move(bad_version), recording_install(probe, true)).run(), Outcome::ClientFailed);
    EXPECT_TRUE(feed.log.requests().empty());
    EXPECT_EQ(probe.installs, 0);
    EXPECT_EQ(probe.restarts, 0);
    EXPECT_TRUE(nothing_written());
}

}  // namespace
