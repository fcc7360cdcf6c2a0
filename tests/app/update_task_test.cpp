// The update task against a real HTTPS feed on loopback (throwaway CA, minisign signatures):
// where each attempt ends, what it asked the feed for, and that it never installs or writes
// anything it should not.

#include <gtest/gtest.h>

#include <atomic>

#include "app/feed_fixture.hpp"
#include "support/update_task_probe.hpp"
#include "update/update_task.hpp"

namespace {

using namespace vantil;
using Outcome = update::UpdateTask::Outcome;

using Probe = test::UpdateTaskProbe;
using test::recording_install;

// Builds the context of a running 2.6.0 that asks the feed at `origin`. The callbacks hold `probe`
// by reference, so it must outlive the task. Without `trust_test_ca` the extra anchor stays empty
// and the feed's certificate has no trusted issuer.
update::UpdateTaskContext context_for(const std::string& origin, Probe& probe, bool trust_test_ca = true) {
    update::UpdateTaskContext c;
    c.settings = [origin]() -> std::optional<std::pair<update::UpdateSettings, update::UpdaterOptions>> {
        update::UpdateSettings s;
        s.endpoints = {origin + "downloads/latest.json"};
        s.pubkey = test::read_text(test::pki("minisign.pub.b64"));
        while (!s.pubkey.empty() && (s.pubkey.back() == '\n')) s.pubkey.pop_back();
        // Set so that the hand-over test can see it arrive in the launch settings.
        s.windows = update::WindowsSettings{};
        return std::pair(s, update::UpdaterOptions{});
    };
    c.app_name = "Vantil Studio";
    c.version = "2.6.0";
    c.start_args = {"/opt/vantil/vantil-studio"};
    c.before_exit = [&probe] { ++probe.before_exit_calls; };
    c.restart = [&probe] { ++probe.restarts; };
    if (trust_test_ca) c.extra_trust_anchor = test::pki("ca.pem");
    return c;
}

// TMPDIR points at a fresh folder for the whole test, so anything the task writes shows.
class UpdateTaskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Copied into a string because setenv may invalidate the pointer getenv returned.
        previous_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        setenv("TMPDIR", temp_.path().c_str(), 1);
    }
    void TearDown() override {
        // A TMPDIR that was unset and one that was empty are both kept as "", and both end up
        // unset.
        if (previous_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", previous_.c_str(), 1);
    }
    [[nodiscard]] bool nothing_written() const { return std::filesystem::is_empty(temp_.path()); }

    test::ScratchDir temp_{"task-tmp"};
    test::ScratchDir keys_{"task-keys"};
    std::string previous_;
};

const std::vector<std::string> kFeedOnly = {"GET /downloads/latest.json"};
const std::vector<std::string> kFeedAndPackage = {"GET /downloads/latest.json", "GET /downloads/studio-setup.exe"};

TEST_F(UpdateTaskTest, NoContentEndsAfterOneRequest) {
    test::FeedServer feed;
    feed.answer_no_content();
    Probe probe;
    // run() may only be called on an rvalue, so each attempt uses up a task of its own. The
    // recording install would report success; a count of 0 therefore means that it was not
    // reached.
    EXPECT_EQ(update::UpdateTask(context_for(feed.origin(), probe), recording_install(probe, true)).run(),
              Outcome::NoUpdate);
    EXPECT_EQ(feed.requests(), kFeedOnly);
    EXPECT_EQ(probe.installs, 0);
    EXPECT_TRUE(nothing_written());
}

TEST_F(UpdateTaskTest, VersionsNotNewerAreNotDownloaded) {
    // Against the running 2.6.0: the same version, the same with a "v" in front, an older one, and
    // a pre-release, which semantic versioning ranks below its release.
    for (const char* version : {"2.6.0", "v2.6.0", "2.5.9", "2.6.0-rc.1"}) {
        SCOPED_TRACE(version);
        // A new server for each version, so its request list starts empty.
        test::FeedServer feed;
        feed.publish(version, test::kNewerPackage, test::pki("minisign.key"));
        Probe probe;
        EXPECT_EQ(update::UpdateTask(context_for(feed.origin(), probe), recording_install(probe, true)).run(),
                  Outcome::NoUpdate);
        EXPECT_EQ(feed.requests(), kFeedOnly);
        EXPECT_EQ(probe.installs, 0);
    }
    EXPECT_TRUE(nothing_written());
}

TEST_F(UpdateTaskTest, BadSignaturesAreDroppedBeforeInstalling) {
    const std::string other_bytes = "not the package";
    struct Case {
        const char* name;
        std::string key;
        const std::string* signed_bytes;
    };
    // The first signature fits the package but comes from a key the settings do not name; the
    // second comes from the right key but covers other bytes. Both must fail after the download
    // and before the install.
    const Case cases[] = {
        {"signed by another key", test::other_secret_key(keys_.path()), nullptr},
        {"signature over other bytes", test::pki("minisign.key"), &other_bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FeedServer feed;
        feed.publish("2.7.0", test::kNewerPackage, c.key, c.signed_bytes);
        Probe probe;
        EXPECT_EQ(update::UpdateTask(context_for(feed.origin(), probe), recording_install(probe, true)).run(),
                  Outcome::DownloadFailed);
        EXPECT_EQ(feed.requests(), kFeedAndPackage);
        EXPECT_EQ(probe.installs, 0);
        EXPECT_EQ(probe.restarts, 0);
    }
    EXPECT_TRUE(nothing_written());
}

TEST_F(UpdateTaskTest, UnreachableOrUntrustedFeedEndsTheCheck) {
    Probe probe;
    // Port 1 on loopback: nothing listens, the connection is refused at once.
    EXPECT_EQ(update::UpdateTask(context_for("https://127.0.0.1:1/", probe), recording_install(probe, true)).run(),
              Outcome::CheckFailed);
    // A server whose CA the task was not told to trust.
    test::FeedServer feed;
    feed.publish("2.7.0", test::kNewerPackage, test::pki("minisign.key"));
    EXPECT_EQ(update::UpdateTask(context_for(feed.origin(), probe, false), recording_install(probe, true)).run(),
              Outcome::CheckFailed);
    // The TLS handshake fails before any HTTP request is sent, so the server has nothing to list.
    EXPECT_TRUE(feed.requests().empty());
    EXPECT_EQ(probe.installs, 0);
    EXPECT_TRUE(nothing_written());
}

TEST_F(UpdateTaskTest, VerifiedPackageIsHandedOverAndASuccessThatReturnsRestarts) {
    test::FeedServer feed;
    feed.publish("2.7.0", test::kNewerPackage, test::pki("minisign.key"));
    Probe returned;
    (void)update::UpdateTask(context_for(feed.origin(), returned), recording_install(returned, true)).run();
    EXPECT_EQ(returned.installs, 1);
    EXPECT_EQ(returned.installed_text(), test::kNewerPackage);
    EXPECT_EQ(returned.installed_version, "2.7.0");
    // The probe's restart only counts and returns, so run() carries on to its last line. This
    // count is what tells an accepted install from a refused one, not the outcome.
    EXPECT_EQ(returned.restarts, 1);
    // The launch is assembled from what the application gave the task, not from the feed.
    EXPECT_EQ(returned.launch.app_name, "Vantil Studio");
    EXPECT_TRUE(returned.launch.windows.has_value());
    EXPECT_EQ(returned.launch.start_args, vantil::os::NativeArgs{"/opt/vantil/vantil-studio"});
    EXPECT_TRUE(returned.launch.relaunch);
    ASSERT_TRUE(returned.launch.before_exit);
    // The task only passes the clean-up along; running it is left to the install step. Calling it
    // by hand afterwards shows that it is the application's own callable.
    EXPECT_EQ(returned.before_exit_calls, 0);
    returned.launch.before_exit();
    EXPECT_EQ(returned.before_exit_calls, 1);

    // The same feed serves a second attempt, now with an install that reports failure: it is
    // called once and no restart follows.
    Probe refused;
    EXPECT_EQ(update::UpdateTask(context_for(feed.origin(), refused), recording_install(refused, false)).run(),
              Outcome::InstallFailed);
    EXPECT_EQ(refused.installs, 1);
    EXPECT_EQ(refused.restarts, 0);
}

TEST_F(UpdateTaskTest, LinuxInstallEndsQuietlyWithoutRestart) {
    test::FeedServer feed;
    feed.publish("2.7.0", test::kNewerPackage, test::pki("minisign.key"));
    Probe probe;
    // The platform's own install step: it cannot install here and says so with an error.
    EXPECT_EQ(update::UpdateTask(context_for(feed.origin(), probe)).run(), Outcome::InstallFailed);
    EXPECT_EQ(probe.restarts, 0);
    EXPECT_EQ(feed.requests(), kFeedAndPackage);
}

TEST_F(UpdateTaskTest, MissingSettingsOrBadVersionMakeNoRequest) {
    test::FeedServer feed;
    feed.publish("2.7.0", test::kNewerPackage, test::pki("minisign.key"));
    Probe probe;
    auto no_settings = context_for(feed.origin(), probe);
    // The callable exists but returns nothing, as when no settings were accepted.
    no_settings.settings = [] { return std::optional<std::pair<update::UpdateSettings, update::UpdaterOptions>>{}; };
    EXPECT_EQ(update::UpdateTask(std::move(no_settings)).run(), Outcome::NoSettings);
    auto bad_version = context_for(feed.origin(), probe);
    // Semantic versions need three numbers, so "2.6" does not parse and the attempt ends before a
    // client is created.
    bad_version.version = "2.6";
    EXPECT_EQ(update::UpdateTask(std::move(bad_version)).run(), Outcome::ClientFailed);
    // One look at the end covers both attempts, since they share this feed.
    EXPECT_TRUE(feed.requests().empty());
}

}  // namespace
