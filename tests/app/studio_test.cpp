// The studio program itself, run as a child on a private X server: its window, its exit codes,
// its start-up hook, and its update attempt against a local feed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <regex>

#include "app/feed_fixture.hpp"
#include "shell/test_display.hpp"

namespace {

using namespace vantil;
using test::read_text;

// Returns what the command prints on stdout. A failed popen and a command that prints nothing both
// give an empty string, and the exit status is dropped, so callers judge by the text alone.
std::string capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
        pclose(pipe);
    }
    return out;
}

// One studio process with its output in files and its own TMPDIR.
class Studio {
  public:
    explicit Studio(const char* executable) : dir_("studio"), tmp_(dir_.path() / "tmp") {
        std::filesystem::create_directories(tmp_);
        // The folder for TMPDIR is made before the fork, so it exists by the time the child
        // starts.
        pid_ = fork();
        if (pid_ == 0) {
            setenv("TMPDIR", tmp_.c_str(), 1);
            freopen((dir_.path() / "stdout").c_str(), "w", stdout);
            freopen((dir_.path() / "stderr").c_str(), "w", stderr);
            execl(executable, executable, static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and stdio buffers
            // copied from the test process, and 127 is the shell's code for a command that cannot
            // be run.
            _exit(127);
        }
    }
    // An ASSERT that fails leaves the test with the child still running, so it is killed and
    // reaped here. Once code_ is set the process has been reaped and its id may belong to another
    // one, so no signal is sent.
    ~Studio() {
        if (pid_ > 0 && !code_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The studio's main window, once it is mapped.
    std::optional<unsigned long> window(int seconds = 30) {
        // Each round waits up to 50 ms, hence 20 rounds a second: 30 seconds make 600 rounds. The
        // time xdotool takes comes on top.
        for (int i = 0; i < seconds * 20; ++i) {
            const auto id = capture("xdotool search --onlyvisible --pid " + std::to_string(pid_) +
                                    " --name '^Vantil Studio$' 2>/dev/null");
            if (!id.empty()) return std::stoul(id);
            // Serves as the pause between searches and gives up early when the studio has ended.
            if (exited(std::chrono::milliseconds(50))) return std::nullopt;
        }
        return std::nullopt;
    }
    // Polls without blocking and tests at least once, so a limit of 0 ms asks for the state right
    // now. The call that sees the end also reaps the child; waitpid no longer finds it afterwards,
    // which is why exit_code() looks at code_ first.
    bool exited(std::chrono::milliseconds within) {
        const auto end = std::chrono::steady_clock::now() + within;
        do {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // Death by a signal is told apart as shells do it: SIGKILL, number 9, gives 137.
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    // Empty when the studio is still running at the limit, which compares unequal to any expected
    // code.
    std::optional<int> exit_code(int seconds = 30) {
        if (!code_) exited(std::chrono::seconds(seconds));
        return code_;
    }
    [[nodiscard]] std::string out() const { return read_text(dir_.path() / "stdout"); }
    [[nodiscard]] std::string err() const { return read_text(dir_.path() / "stderr"); }
    [[nodiscard]] bool tmp_empty() const { return std::filesystem::is_empty(tmp_); }

  private:
    // Declared before tmp_, whose path is built from it. Members are destroyed after the
    // destructor's body, so the child is gone before its folder is.
    test::ScratchDir dir_;
    std::filesystem::path tmp_;
    pid_t pid_ = -1;
    std::optional<int> code_;
};

// A dimension that xwininfo does not report becomes -1, so a query that fails is a mismatch and
// not an exception.
std::pair<int, int> inner_size(unsigned long window) {
    const auto info = capture("xwininfo -id " + std::to_string(window));
    std::smatch w, h;
    std::regex_search(info, w, std::regex(R"(Width: (\d+))"));
    std::regex_search(info, h, std::regex(R"(Height: (\d+))"));
    return {w.empty() ? -1 : std::stoi(w[1]), h.empty() ? -1 : std::stoi(h[1])};
}

void close_window(unsigned long window) {
    EXPECT_EQ(test::run_shell(std::string(VANTIL_TEST_CLOSE_WINDOW) + " " + std::to_string(window)), 0);
}

TEST(StudioWindow, TitleSizeMinimumAndNoMaximum) {
    Studio studio(VANTIL_TEST_STUDIO_PROBE);
    const auto window = studio.window();
    ASSERT_TRUE(window) << studio.err();
    EXPECT_EQ(capture("xdotool getwindowname " + std::to_string(*window)), "Vantil Studio\n");
    EXPECT_EQ(inner_size(*window), std::pair(1280, 860));

    // The window manager reads its size limits from this property; a missing maximum entry means
    // growth is not limited.
    const auto hints = capture("xprop -id " + std::to_string(*window) + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: 400 by 500"), std::string::npos) << hints;
    EXPECT_EQ(hints.find("maximum size"), std::string::npos) << hints;
    // The product images; GTK hands the window manager those up to 64 px.
    const auto icons = capture("xprop -id " + std::to_string(*window) + " _NET_WM_ICON");
    for (const char* size : {"Icon (16 x 16)", "Icon (32 x 32)", "Icon (48 x 48)", "Icon (64 x 64)"})
        EXPECT_NE(icons.find(size), std::string::npos) << size;

    struct Case {
        int width, height, expect_width, expect_height;
    };
    // Each axis is held to its minimum on its own: 399x900 becomes 400x900, with the height
    // untouched. 3000x2000 must pass unchanged, as there is no maximum.
    for (const auto& c :
         {Case{200, 200, 400, 500}, Case{399, 900, 400, 900}, Case{900, 100, 900, 500}, Case{3000, 2000, 3000, 2000}}) {
        test::run_shell("xdotool windowsize " + std::to_string(*window) + " " + std::to_string(c.width) + " " +
                        std::to_string(c.height));
        std::pair<int, int> size;
        // The resize takes effect some time after xdotool returns, so the size is polled for about
        // two seconds. The last size read is kept for the message if it never matches.
        for (int i = 0; i < 100; ++i) {
            size = inner_size(*window);
            if (size == std::pair(c.expect_width, c.expect_height)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(size, std::pair(c.expect_width, c.expect_height)) << c.width << "x" << c.height;
    }

    close_window(*window);
    EXPECT_EQ(studio.exit_code(), 0);
}

TEST(StudioStartup, HookRunsOnceAfterTheWindowEvenWithoutNetwork) {
    // The probe build's origin is a loopback port where nothing listens.
    Studio studio(VANTIL_TEST_STUDIO_PROBE);
    const auto window = studio.window();
    ASSERT_TRUE(window) << studio.err();
    // The window can be visible before the hook has reported, so the output gets about two seconds
    // to appear. The exact comparison below also catches a second call reported by then.
    for (int i = 0; i < 100 && studio.out().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(studio.out(), "startup-hook calls=1 windows=1\n");
    // The failed update check leaves the window alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(studio.exited(std::chrono::milliseconds(0)));
    EXPECT_TRUE(studio.window(1));
    close_window(*window);
    EXPECT_EQ(studio.exit_code(), 0);
    // Matches both "Error" and "error".
    EXPECT_EQ(studio.err().find("rror"), std::string::npos) << studio.err();
    EXPECT_TRUE(studio.tmp_empty());
}

TEST(StudioStartup, FailuresBeforeTheLoopExitWith101AndNoWindow) {
    struct Case {
        const char* executable;
        std::string message;
    };
    const Case cases[] = {
        {VANTIL_TEST_STUDIO_BAD_VERSION,
         "the generated application context failed during creation: the version \"2.6\""},
        {VANTIL_TEST_STUDIO_BAD_ORIGIN, "the generated application context failed during creation: the hosted origin"},
        {VANTIL_TEST_STUDIO_INSECURE, "error running Vantil Studio: failed to initialise plugins.updater: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        Studio studio(c.executable);
        // The search stops as soon as the child exits, so a start-up that fails quickly does not
        // use up the five seconds. The exit code it picked up on the way is what exit_code()
        // returns next.
        EXPECT_FALSE(studio.window(5));
        EXPECT_EQ(studio.exit_code(), 101);
        EXPECT_TRUE(studio.err().starts_with(c.message)) << studio.err();
        // One newline in all: the message is the whole of stderr, with no second report after it.
        EXPECT_EQ(std::ranges::count(studio.err(), '\n'), 1) << studio.err();
    }
}

// The feed build's origin has a fixed port; builds and tests that use it take turns.
class FeedPortLock {
  public:
    FeedPortLock() {
        // The lock file has the port in its name, so only users of the same port wait for each
        // other. flock works between processes, and the kernel drops the lock when its holder
        // ends, even by a crash.
        fd_ = open(("/tmp/vantil-studio-feed-" + std::to_string(VANTIL_TEST_FEED_PORT) + ".lock").c_str(),
                   O_CREAT | O_RDWR, 0666);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~FeedPortLock() {
        if (fd_ >= 0) close(fd_);
    }

  private:
    int fd_ = -1;
};

TEST(StudioUpdate, FeedOutcomesLeaveTheWindowAloneAndWriteNothing) {
    // Declared first and so destroyed last, after each round's feed server has released the port.
    FeedPortLock lock;
    test::ScratchDir keys("studio-keys");
    struct Case {
        const char* name;
        std::function<void(const test::FeedServer&)> publish;
        std::vector<std::string> requests;
    };
    const std::vector<std::string> kFeedOnly = {"GET /downloads/latest.json"};
    const std::vector<std::string> with_package = {"GET /downloads/latest.json", "GET /downloads/studio-setup.exe"};
    // A bad signature still costs the package request, because the signature is checked against
    // the downloaded bytes. The other two cases end at the release document.
    const Case cases[] = {
        {"no content", [](const test::FeedServer& f) { f.answer_no_content(); }, kFeedOnly},
        {"running version",
         [](const test::FeedServer& f) { f.publish("2.6.0", test::kNewerPackage, test::pki("minisign.key")); },
         kFeedOnly},
        {"bad signature",
         [&](const test::FeedServer& f) {
             f.publish("2.7.0", test::kNewerPackage, test::other_secret_key(keys.path()));
         },
         with_package},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FeedServer feed(VANTIL_TEST_FEED_PORT);
        // The hosted application itself, on the same origin.
        std::ofstream(feed.root() / "index.html") << "<!doctype html><title>hosted</title>";
        // Published before the studio starts, since the update attempt runs once at start-up.
        c.publish(feed);
        Studio studio(VANTIL_TEST_STUDIO_FEED);
        const auto window = studio.window();
        ASSERT_TRUE(window) << studio.err();
        for (int i = 0; i < 300; ++i) {
            // The extra one is the window's own "GET /": with a package that makes 2 + 1 = 3
            // requests. The wait ends after about six seconds, and the comparison below then shows
            // what is missing.
            if (std::ranges::count(feed.requests(), std::string("GET /downloads/latest.json")) &&
                feed.requests().size() >= c.requests.size() + 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Leaves time for a request that should not come, such as a package download after "no
        // content".
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto requests = feed.requests();
        std::erase(requests, "GET /");  // the window's own load of the hosted application
        EXPECT_EQ(requests, c.requests);
        EXPECT_FALSE(studio.exited(std::chrono::milliseconds(0)));
        EXPECT_EQ(inner_size(*window), std::pair(1280, 860));
        close_window(*window);
        EXPECT_EQ(studio.exit_code(), 0);
        EXPECT_TRUE(studio.tmp_empty());
        EXPECT_EQ(studio.err().find("rror"), std::string::npos) << studio.err();
    }
}

TEST(StudioUpdate, UnreachableFeedLeavesTheWindowAlone) {
    // Needed although no feed is started here: it keeps another test from serving on the port
    // meanwhile.
    FeedPortLock lock;
    Studio studio(VANTIL_TEST_STUDIO_FEED);  // nothing listens on its port now
    const auto window = studio.window();
    ASSERT_TRUE(window) << studio.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(studio.exited(std::chrono::milliseconds(0)));
    close_window(*window);
    EXPECT_EQ(studio.exit_code(), 0);
    EXPECT_TRUE(studio.tmp_empty());
}

}  // namespace
